// xstress: what the window stress tests do to the X server and ask of it.
//   xstress wiggle SECONDS          small pointer moves (1 to 3 pixels) inside the 12 x 12 pixels
//                                   at the screen's top-left corner, about 500 a second
//   xstress keyburst PID N          once Form1 is mapped: N presses of a held key (as auto-repeat
//                                   sends them), then its release; prints the ms from the first
//                                   press until PID has ended
//   xstress phase drawing|standing SECONDS   wait until Form1 shows pictures in quick succession
//                                   (drawing) or shows none for 0.5 s after having shown some
//   xstress nexttick SECONDS        wait for the end of the tick after the one now running
//   xstress grid FILE.xwd N         the fewest non-black pixels in any cell of an N x N grid
//   xstress white FILE.xwd X0 X1 Y  0 when the pixels from 3 left of X0 to 3 right of X1, 3 above
//                                   to 3 below Y hold a dot of pen 5 in white (12 of its 21
//                                   pixels: a line drawn later may cross it)
//   xstress squat NAME...           listen on these abstract socket names until killed
//   xstress focus                   where the keyboard goes now: none, pointer-root or a window
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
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

void pauseMs(int ms) {
  const timespec t{ms / 1000, long(ms % 1000) * 1'000'000};
  nanosleep(&t, nullptr);
}

Display* open() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xstress: cannot open display\n");
    std::exit(2);
  }
  return d;
}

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
      std::fprintf(stderr, "xstress: no mapped window Form1 within %.1f s\n", seconds);
      std::exit(1);
    }
    pauseMs(5);
  }
}

int wiggle(double seconds) {
  Display* d = open();
  const int screen = DefaultScreen(d);
  const double end = now() + seconds;
  long moves = 0;
  unsigned state = 12345;
  int x = 6, y = 6;
  while (now() < end) {
    // Steps of 1 to 3 pixels in both directions, kept inside the corner.
    state = state * 1103515245u + 12345u;
    x += int((state >> 16) % 7) - 3;
    y += int((state >> 8) % 7) - 3;
    x = x < 0 ? 1 : x > 11 ? 10 : x;
    y = y < 0 ? 1 : y > 11 ? 10 : y;
    XTestFakeMotionEvent(d, screen, x, y, CurrentTime);
    if (++moves % 10 == 0) {
      XFlush(d);
      pauseMs(20);
    }
  }
  XSync(d, False);
  std::printf("%ld pointer moves in %.0f s\n", moves, seconds);
  return 0;
}

int keyburst(int pid, int count) {
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return 2;
  Display* d = open();
  waitForm(d, 10);
  const KeyCode key = XKeysymToKeycode(d, XK_a);
  const double t0 = now();
  for (int k = 0; k < count; ++k) {
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XFlush(d);
  }
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  XSync(d, False);
  pollfd p{pidfd, POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) {
    std::fprintf(stderr, "xstress: still running 5 s after the keys\n");
    return 1;
  }
  std::printf("%.2f\n", (now() - t0) * 1000);
  return 0;
}

// Damage reports on Form1: one per picture shown.
struct FrameWatch {
  Display* d;
  int damageEvent = 0;
  double last = -1;

  explicit FrameWatch(Display* display) : d(display) {
    int error = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &error)) std::exit(2);
    XDamageCreate(d, waitForm(d, 10), XDamageReportRawRectangles);
    XSync(d, False);
  }

  // Waits up to `seconds` for the next picture; returns its time, or -1.
  double next(double seconds) {
    const double end = now() + seconds;
    for (;;) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != damageEvent + XDamageNotify) continue;
        const double t = now(), previous = last;
        last = t;
        if (t - previous > 0.002) return t;
      }
      const double left = end - now();
      if (left <= 0) return -1;
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, int(left * 1000) + 1);
    }
  }

  bool drawing(double give) {
    for (int run = 0; run < 5;) {
      const double previous = last, t = next(give - now());
      if (t < 0) return false;
      run = t - previous < 0.04 ? run + 1 : 0;
    }
    return true;
  }

  bool standing(double give) {
    if (next(give - now()) < 0) return false;
    while (next(0.5) >= 0) {
      if (now() > give) return false;
    }
    return true;
  }
};

int phase(const std::string& which, double seconds) {
  Display* d = open();
  FrameWatch watch(d);
  const double give = now() + seconds;
  const bool ok = which == "drawing" ? watch.drawing(give) : watch.standing(give);
  if (!ok) std::fprintf(stderr, "xstress: not %s within %.0f s\n", which.c_str(), seconds);
  return ok ? 0 : 1;
}

int nexttick(double seconds) {
  Display* d = open();
  FrameWatch watch(d);
  const double give = now() + seconds;
  // The tick now running (or the picture standing) ends; then the next one draws and ends.
  if (!watch.standing(give) || !watch.standing(give)) {
    std::fprintf(stderr, "xstress: no further tick ended within %.0f s\n", seconds);
    return 1;
  }
  return 0;
}

std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// An xwd screenshot of 32 bits per pixel, as red + 256 * green + 65536 * blue values.
struct Shot {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;

  explicit Shot(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 100) std::exit(2);
    const std::uint32_t header = be32(&b[0]), byteOrder = be32(&b[28]), bpp = be32(&b[44]);
    const std::uint32_t pitch = be32(&b[48]), ncolors = be32(&b[76]);
    width = be32(&b[16]);
    height = be32(&b[20]);
    const std::size_t start = header + std::size_t(ncolors) * 12;
    if (bpp != 32 || b.size() < start + std::size_t(pitch) * height) std::exit(2);
    pixels.resize(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned char* p = &b[start + std::size_t(y) * pitch + std::size_t(x) * 4];
        const std::uint32_t r = byteOrder == 0 ? p[2] : p[1], g = byteOrder == 0 ? p[1] : p[2],
                            bl = byteOrder == 0 ? p[0] : p[3];
        pixels[std::size_t(y) * width + x] = r | g << 8 | bl << 16;
      }
    }
  }
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
    return x < width && y < height ? pixels[std::size_t(y) * width + x] : 0;
  }
};

int grid(const char* file, int n) {
  const Shot shot(file);
  long fewest = -1;
  for (int gy = 0; gy < n; ++gy) {
    for (int gx = 0; gx < n; ++gx) {
      long count = 0;
      for (std::uint32_t y = shot.height * gy / n; y < shot.height * (gy + 1) / n; ++y)
        for (std::uint32_t x = shot.width * gx / n; x < shot.width * (gx + 1) / n; ++x)
          count += shot.at(x, y) != 0;
      if (fewest < 0 || count < fewest) fewest = count;
    }
  }
  std::printf("%u %u %ld\n", shot.width, shot.height, fewest);
  return 0;
}

int white(const char* file, int x0, int x1, int cy) {
  const Shot shot(file);
  int count = 0;
  for (int y = cy - 3; y <= cy + 3; ++y)
    for (int x = x0 - 3; x <= x1 + 3; ++x)
      count += x >= 0 && y >= 0 && shot.at(std::uint32_t(x), std::uint32_t(y)) == 0xffffff;
  return count >= 12 ? 0 : 1;
}

int squat(int count, char** names) {
  for (int k = 0; k < count; ++k) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t n = std::min(std::strlen(names[k]), sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path + 1, names[k], n);
    const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) {
      std::fprintf(stderr, "xstress: cannot listen on %s\n", names[k]);
      return 1;
    }
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;)
    pause();
}

int focus() {
  Display* d = open();
  Window w = None;
  int revert = 0;
  XGetInputFocus(d, &w, &revert);
  if (w == None) {
    std::printf("none\n");
  } else if (w == PointerRoot) {
    std::printf("pointer-root\n");
  } else {
    std::printf("window 0x%lx\n", w);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto num = [&](int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; };
  if (cmd == "wiggle") return wiggle(num(2, 10));
  if (cmd == "keyburst" && argc > 3) return keyburst(std::atoi(argv[2]), std::atoi(argv[3]));
  if (cmd == "phase" && argc > 2) return phase(argv[2], num(3, 20));
  if (cmd == "nexttick") return nexttick(num(2, 60));
  if (cmd == "grid" && argc > 3) return grid(argv[2], std::atoi(argv[3]));
  if (cmd == "white" && argc > 5)
    return white(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (cmd == "squat" && argc > 2) return squat(argc - 2, argv + 2);
  if (cmd == "focus") return focus();
  std::fprintf(stderr,
               "usage: xstress wiggle|keyburst|phase|nexttick|grid|white|squat|focus ...\n");
  return 2;
}
