// xprobe: what the window tests and figures ask of the X server about the saver's window.
//   xprobe window SECONDS          wait for the mapped window "Form1"; print x y width height
//                                  override-redirect(0/1) and the screen's width and height
//   xprobe cursor hidden|visible SECONDS   wait until the X Fixes cursor image is (not) empty
//   xprobe close                   send WM_DELETE_WINDOW to "Form1", as a desktop's close does
//   xprobe ping SECONDS            two _NET_WM_PING round trips: input sent before has been handled
//   xprobe count FILE.xwd          number of non-black pixels in an xwd screenshot
//   xprobe figures PID SECONDS     frames shown and CPU while drawing and standing (XDamage)
//   xprobe keyexit PID SECONDS     press a key with xdotool; time until PID has ended
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void pause10ms() {
  const timespec t{0, 10'000'000};
  nanosleep(&t, nullptr);
}

Display* open() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xprobe: cannot open display\n");
    std::exit(2);
  }
  return d;
}

// The mapped top-level window named Form1, or None.
Window findForm(Display* d) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned n = 0;
  Window found = None;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return None;
  for (unsigned i = 0; i < n && found == None; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &name) && name && std::strcmp(name, "Form1") == 0 &&
        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
      found = children[i];
    }
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

Window waitForm(Display* d, double seconds) {
  const double end = now() + seconds;
  for (;;) {
    if (Window w = findForm(d)) return w;
    if (now() > end) {
      std::fprintf(stderr, "xprobe: no mapped window Form1 within %.1f s\n", seconds);
      std::exit(1);
    }
    pause10ms();
  }
}

int window(double seconds) {
  Display* d = open();
  const Window w = waitForm(d, seconds);
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  std::printf("%d %d %d %d %d %d %d\n", a.x, a.y, a.width, a.height, a.override_redirect ? 1 : 0,
              DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
  return 0;
}

bool cursorHidden(Display* d) {
  XFixesCursorImage* c = XFixesGetCursorImage(d);
  if (!c) return false;
  bool empty = true;
  for (int i = 0; i < int(c->width) * int(c->height) && empty; ++i)
    empty = (c->pixels[i] >> 24) == 0;
  XFree(c);
  return empty;
}

int cursor(const std::string& want, double seconds) {
  Display* d = open();
  const bool hidden = want == "hidden";
  const double end = now() + seconds;
  while (cursorHidden(d) != hidden) {
    if (now() > end) {
      std::fprintf(stderr, "xprobe: cursor not %s within %.1f s\n", want.c_str(), seconds);
      return 1;
    }
    pause10ms();
  }
  return 0;
}

void sendProtocol(Display* d, Window w, const char* protocol, long cookie) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, protocol, False));
  e.xclient.data.l[1] = cookie;
  e.xclient.data.l[2] = long(w);
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

int closeRequest() {
  Display* d = open();
  sendProtocol(d, waitForm(d, 5), "WM_DELETE_WINDOW", CurrentTime);
  XSync(d, False);
  return 0;
}

int ping(double seconds) {
  Display* d = open();
  const Window w = waitForm(d, seconds);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  const Atom pingAtom = XInternAtom(d, "_NET_WM_PING", False);
  const double end = now() + seconds;
  // The second ping is sent only after the first came back, so it is read in a later pass of the
  // saver's event loop, after every event that was queued with the first.
  for (long cookie = 1; cookie <= 2; ++cookie) {
    sendProtocol(d, w, "_NET_WM_PING", cookie);
    for (bool back = false; !back;) {
      while (!back && XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        back = e.type == ClientMessage && Atom(e.xclient.data.l[0]) == pingAtom &&
               e.xclient.data.l[1] == cookie;
      }
      if (back) break;
      if (now() > end) {
        std::fprintf(stderr, "xprobe: no answer to ping within %.1f s\n", seconds);
        return 1;
      }
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 10);
    }
  }
  return 0;
}

std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

int count(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 100) return 2;
  const std::uint32_t header = be32(&b[0]), width = be32(&b[16]), height = be32(&b[20]);
  const std::uint32_t byteOrder = be32(&b[28]), bpp = be32(&b[44]), pitch = be32(&b[48]);
  const std::uint32_t ncolors = be32(&b[76]);
  const std::size_t start = header + std::size_t(ncolors) * 12;
  if (bpp != 32 || b.size() < start + std::size_t(pitch) * height) {
    std::fprintf(stderr, "xprobe: expected a 32-bit xwd image\n");
    return 2;
  }
  long nonBlack = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = &b[start + std::size_t(y) * pitch + std::size_t(x) * 4];
      // Byte order 0 (LSBFirst) keeps blue, green, red in the first three bytes, 1 in the last.
      const bool black = byteOrder == 0 ? (p[0] | p[1] | p[2]) == 0 : (p[1] | p[2] | p[3]) == 0;
      nonBlack += !black;
    }
  }
  std::printf("%ld\n", nonBlack);
  return 0;
}

// Nanoseconds the process has spent on a CPU.
double cpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns * 1e-9;
}

long peakKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Counts the pictures put on the saver's window in 100 ms slices; a slice with a picture counts as
// drawing, one without as standing.
int figures(int pid, double seconds) {
  Display* d = open();
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(d, &damageEvent, &damageError)) return 2;
  const Window w = waitForm(d, 5);
  XDamageCreate(d, w, XDamageReportRawRectangles);
  XSync(d, False);
  const double slice = 0.1, end = now() + seconds;
  double drawWall = 0, drawCpu = 0, standWall = 0, standCpu = 0;
  long frames = 0;
  double lastFrame = -1;
  while (now() < end) {
    const double t0 = now(), c0 = cpuSeconds(pid);
    long sliceFrames = 0;
    while (now() < t0 + slice) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 5);
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != damageEvent + XDamageNotify) continue;
        // One picture may arrive as several rectangles: count those within 2 ms as one.
        const double t = now();
        if (t - lastFrame > 0.002) ++sliceFrames;
        lastFrame = t;
      }
    }
    const double wall = now() - t0, cpu = cpuSeconds(pid) - c0;
    if (sliceFrames > 0) {
      frames += sliceFrames;
      drawWall += wall;
      drawCpu += cpu;
    } else {
      standWall += wall;
      standCpu += cpu;
    }
  }
  std::printf("observed                      %.1f s (%.1f s drawing, %.1f s standing)\n",
              drawWall + standWall, drawWall, standWall);
  std::printf("frames shown while drawing    %.1f per second\n",
              drawWall > 0 ? frames / drawWall : 0.0);
  std::printf("CPU while drawing             %.1f %% of one core\n",
              drawWall > 0 ? 100 * drawCpu / drawWall : 0.0);
  std::printf("CPU while a picture stands    %.2f %% of one core\n",
              standWall > 0 ? 100 * standCpu / standWall : 0.0);
  std::printf("peak resident memory          %.1f MiB\n", peakKiB(pid) / 1024.0);
  return 0;
}

int keyexit(int pid, double seconds) {
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return 2;
  const double t0 = now();
  const pid_t child = fork();
  if (child == 0) {
    execlp("xdotool", "xdotool", "key", "space", static_cast<char*>(nullptr));
    _exit(127);
  }
  pollfd p{pidfd, POLLIN, 0};
  const bool ended = poll(&p, 1, int(seconds * 1000)) == 1;
  const double t1 = now();
  int status = 0;
  waitpid(child, &status, 0);
  const double t2 = now();
  if (!ended) {
    std::fprintf(stderr, "xprobe: still running %.1f s after the key\n", seconds);
    return 1;
  }
  std::printf(
      "key to exit                   %.1f ms (from starting xdotool; xdotool itself ran "
      "%.1f ms)\n",
      (t1 - t0) * 1000, (t2 - t0) * 1000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto num = [&](int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; };
  if (cmd == "window") return window(num(2, 5));
  if (cmd == "cursor" && argc > 2) return cursor(argv[2], num(3, 5));
  if (cmd == "close") return closeRequest();
  if (cmd == "ping") return ping(num(2, 5));
  if (cmd == "count" && argc > 2) return count(argv[2]);
  if (cmd == "figures" && argc > 2) return figures(std::atoi(argv[2]), num(3, 10));
  if (cmd == "keyexit" && argc > 2) return keyexit(std::atoi(argv[2]), num(3, 5));
  std::fprintf(stderr, "usage: xprobe window|cursor|close|ping|count|figures|keyexit ...\n");
  return 2;
}
