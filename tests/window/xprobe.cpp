// xprobe: what the window tests and figures ask of the X server about the saver's window.
//   xprobe window SECONDS [NAME]   wait for the mapped window "Form1" (or NAME); print x y width
//                                  height override-redirect(0/1) and the screen's width and height
//   xprobe cursor hidden|visible SECONDS   wait until the X Fixes cursor image is (not) empty
//   xprobe close [NAME]            send WM_DELETE_WINDOW to "Form1" (or NAME), as a desktop does
//   xprobe create X Y W H          map a black top-level window that outlives xprobe; print its id
//   xprobe destroy ID              destroy the window ID
//   xprobe toplevels               number of mapped top-level windows
//   xprobe count FILE.xwd X Y W H  non-black pixels inside and outside the rectangle
//   xprobe colour FILE.xwd R G B   number of pixels of exactly that colour
//   xprobe ping SECONDS [NAME]     two _NET_WM_PING round trips: input sent before has been handled
//   xprobe count FILE.xwd          number of non-black pixels in an xwd screenshot
//   xprobe figures PID SECONDS [NAME]   frames shown, CPU (all threads) while drawing and standing,
//                                  wake-ups while standing (XDamage)
//   xprobe intervals SECONDS SPLIT_X PERIOD_MS...   the intervals between pictures shown left of
//                                  SPLIT_X (the first period) and right of it (the second), while
//                                  drawing: count, median and 99th percentile in ms, and the share
//                                  within 1 ms of the period (XDamage, timed as the reports come)
//   xprobe keyexit PID drawing|standing   press a key then; time until PID has ended
//   xprobe same FILE.xwd X Y PICTURE.png   whether the screenshot holds the picture exactly, its
//                                  top-left corner at (X, Y); says how many pixels differ
//   xprobe saver                   the server's own screen saver: on|off|disabled and idle ms
//   xprobe saverheld SECONDS       the server's saver stays off all that time (its notify events
//                                  and its state every 20 ms) and its idle count never falls back;
//                                  print the longest idle time seen, in ms
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <png.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "xtools.hpp"

namespace {

using namespace xtools;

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
    pauseMs(10);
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

// Non-black pixels: all of them, or those inside and those outside a rectangle.
int count(int argc, char** argv) {
  Shot shot;
  if (!shot.load(argv[2])) return 2;
  const bool rect = argc >= 7;
  const long x0 = rect ? std::atol(argv[3]) : 0, y0 = rect ? std::atol(argv[4]) : 0;
  const long x1 = rect ? x0 + std::atol(argv[5]) : 0, y1 = rect ? y0 + std::atol(argv[6]) : 0;
  long inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      if (shot.at(x, y) == 0) continue;
      const bool in = !rect || (long(x) >= x0 && long(x) < x1 && long(y) >= y0 && long(y) < y1);
      ++(in ? inside : outside);
    }
  }
  if (rect) {
    std::printf("%ld %ld\n", inside, outside);
  } else {
    std::printf("%ld\n", inside);
  }
  return 0;
}

int colour(char** argv) {
  Shot shot;
  if (!shot.load(argv[2])) return 2;
  const std::uint32_t want =
      std::uint32_t(std::atoi(argv[3]) | std::atoi(argv[4]) << 8 | std::atoi(argv[5]) << 16);
  long n = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width; ++x)
      n += shot.at(x, y) == want;
  }
  std::printf("%ld\n", n);
  return 0;
}

// A plain black window, as a host makes one for its module; it stays when xprobe ends.
int create(char** argv) {
  Display* d = open();
  const Window w =
      XCreateSimpleWindow(d, DefaultRootWindow(d), std::atoi(argv[2]), std::atoi(argv[3]),
                          unsigned(std::atoi(argv[4])), unsigned(std::atoi(argv[5])), 0, 0, 0);
  XSetWindowAttributes a;
  a.override_redirect = True;
  XChangeWindowAttributes(d, w, CWOverrideRedirect, &a);
  XStoreName(d, w, "host");
  XMapWindow(d, w);
  XSetCloseDownMode(d, RetainPermanent);
  XSync(d, False);
  std::printf("0x%lx\n", w);
  XCloseDisplay(d);
  return 0;
}

int destroy(const char* id) {
  Display* d = open();
  XDestroyWindow(d, Window(std::strtoul(id, nullptr, 0)));
  XSync(d, False);
  return 0;
}

int toplevels() {
  Display* d = open();
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned n = 0, mapped = 0;
  XQueryTree(d, root, &root, &parent, &children, &n);
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) ++mapped;
  }
  if (children) XFree(children);
  std::printf("%u\n", mapped);
  return 0;
}

// Each of the process's threads (its pool draws the pictures, not the main thread alone): the
// time they have spent on a CPU, and how often they have been switched out, which while a picture
// stands is how often the process woke. Threads that have ended no longer count; the saver's live
// as long as it does.
struct Usage {
  double cpu = 0;
  long switches = 0;
};

Usage usage(int pid) {
  Usage u;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return u;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + e->d_name;
    std::ifstream sched(task + "/schedstat");
    double ns = 0;
    if (sched >> ns) u.cpu += ns * 1e-9;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        u.switches += std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  closedir(dir);
  return u;
}

long peakKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// While drawing: the time between successive pictures less than 40 ms apart, and the saver's CPU
// time over it. Standing: 100 ms stretches at least 200 ms away from any picture.
int figures(int pid, double seconds) {
  Display* d = open();
  FrameWatch watch(d, 5);
  struct Sample {
    double t;
    Usage use;
    bool frame;
  };
  std::vector<Sample> samples;
  const double end = now() + seconds;
  double nextSample = now();
  while (now() < end) {
    const double t = watch.next(std::max(0.0, std::min(end, nextSample) - now()));
    if (t >= 0) samples.push_back({t, usage(pid), true});
    if (now() >= nextSample) {
      samples.push_back({now(), usage(pid), false});
      nextSample += 0.1;
    }
  }
  double drawWall = 0, drawCpu = 0, standWall = 0, standCpu = 0;
  long frames = 0, standSwitches = 0;
  const Sample* lastFrame = nullptr;
  for (const Sample& s : samples) {
    if (!s.frame) continue;
    if (lastFrame && s.t - lastFrame->t < 0.04) {
      drawWall += s.t - lastFrame->t;
      drawCpu += s.use.cpu - lastFrame->use.cpu;
      ++frames;
    }
    lastFrame = &s;
  }
  const Sample* prev = nullptr;
  for (const Sample& s : samples) {
    if (s.frame) continue;
    if (prev) {
      bool quiet = true;
      for (const Sample& f : samples)
        quiet = quiet && !(f.frame && f.t > prev->t - 0.2 && f.t < s.t + 0.2);
      if (quiet) {
        standWall += s.t - prev->t;
        standCpu += s.use.cpu - prev->use.cpu;
        standSwitches += s.use.switches - prev->use.switches;
      }
    }
    prev = &s;
  }
  std::printf("observed                      %.1f s (%.1f s drawing, %.1f s standing)\n", seconds,
              drawWall, standWall);
  std::printf("frames shown while drawing    %.1f per second\n",
              drawWall > 0 ? frames / drawWall : 0.0);
  std::printf("CPU while drawing             %.1f %% of one core\n",
              drawWall > 0 ? 100 * drawCpu / drawWall : 0.0);
  std::printf("CPU while a picture stands    %.2f %% of one core\n",
              standWall > 0 ? 100 * standCpu / standWall : 0.0);
  std::printf("wake-ups while standing       %.2f per second\n",
              standWall > 0 ? standSwitches / standWall : 0.0);
  std::printf("peak resident memory          %.1f MiB\n", peakKiB(pid) / 1024.0);
  return 0;
}

// The reports of one picture come together, a rectangle per row of changed blocks: a report more
// than 1.5 ms after the one before begins the next picture of its side of the screen. Gaps of
// 40 ms and more are a picture standing, not frames.
int intervals(int argc, char** argv) {
  const double seconds = std::atof(argv[2]);
  const int split = std::atoi(argv[3]);
  std::vector<double> periods;
  for (int i = 4; i < argc; ++i)
    periods.push_back(std::atof(argv[i]) / 1000.0);
  Display* d = open();
  int damageEvent = 0, error = 0;
  if (!XDamageQueryExtension(d, &damageEvent, &error)) {
    std::fprintf(stderr, "xprobe: no DAMAGE extension\n");
    return 2;
  }
  XDamageCreate(d, waitForm(d, 5), XDamageReportRawRectangles);
  XSync(d, False);
  std::vector<double> last(periods.size(), -1), lastReport(periods.size(), -1);
  std::vector<std::vector<double>> gaps(periods.size());
  const double end = now() + seconds;
  while (now() < end) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != damageEvent + XDamageNotify) continue;
      const double t = now();
      const auto& n = reinterpret_cast<const XDamageNotifyEvent&>(e);
      const std::size_t side = n.area.x >= split && periods.size() > 1 ? 1 : 0;
      const bool next = lastReport[side] < 0 || t - lastReport[side] > 0.0015;
      lastReport[side] = t;
      if (!next) continue;
      if (last[side] >= 0 && t - last[side] < 0.04) gaps[side].push_back(t - last[side]);
      last[side] = t;
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 10);
  }
  for (std::size_t k = 0; k < periods.size(); ++k) {
    std::vector<double>& g = gaps[k];
    std::sort(g.begin(), g.end());
    long within = 0;
    for (const double v : g)
      within += std::abs(v - periods[k]) <= 0.001 ? 1 : 0;
    const auto at = [&](double q) {
      return g.empty() ? 0.0 : 1000 * g[std::size_t(q * double(g.size() - 1))];
    };
    std::printf(
        "side %zu: %zu intervals, median %.2f ms, p99 %.2f ms, %.1f %% within 1 ms of %.2f\n", k,
        g.size(), at(0.5), at(0.99), g.empty() ? 0.0 : 100.0 * double(within) / double(g.size()),
        1000 * periods[k]);
  }
  return 0;
}

// Presses and releases a key through XTEST once the saver is drawing (a picture shown just now)
// or standing (no picture for 0.5 s), and times from the server's receipt to the end of PID.
int keyexit(int pid, const std::string& when) {
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    std::fprintf(stderr, "xprobe: no process %d to watch\n", pid);
    return 2;
  }
  Display* d = open();
  FrameWatch watch(d, 5);
  const double give = now() + 30;
  if (when == "drawing") {
    // In the middle of a scene. The wait may span a ray fan's ten seconds of standing and the
    // next tick's five.
    if (!watch.drawing(give)) return 1;
  } else {
    while (watch.next(0.5) >= 0) {
      if (now() > give) return 1;
    }
  }
  const KeyCode key = XKeysymToKeycode(d, XK_space);
  // Timed from before the key is sent: the saver may be gone before the server answers the sync.
  const double t0 = now();
  XTestFakeKeyEvent(d, key, True, CurrentTime);
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  XSync(d, False);
  pollfd p{pidfd, POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) {
    std::fprintf(stderr, "xprobe: still running 5 s after the key\n");
    return 1;
  }
  std::printf("key to exit, %-16s %.2f ms\n", (when + ":").c_str(), (now() - t0) * 1000);
  return 0;
}

const char* saverState(int state) {
  return state == ScreenSaverOn ? "on" : state == ScreenSaverOff ? "off" : "disabled";
}

XScreenSaverInfo* saverInfo(Display* d) {
  int events = 0, errors = 0;
  if (!XScreenSaverQueryExtension(d, &events, &errors)) {
    std::fprintf(stderr, "xprobe: the server has no MIT-SCREEN-SAVER extension\n");
    std::exit(2);
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  XScreenSaverQueryInfo(d, DefaultRootWindow(d), info);
  return info;
}

int saver() {
  Display* d = open();
  XScreenSaverInfo* info = saverInfo(d);
  std::printf("%s %lu\n", saverState(info->state), info->idle);
  XFree(info);
  return 0;
}

int saverHeld(double seconds) {
  Display* d = open();
  int events = 0, errors = 0;
  XScreenSaverInfo* info = saverInfo(d);
  XScreenSaverQueryExtension(d, &events, &errors);
  XScreenSaverSelectInput(d, DefaultRootWindow(d), ScreenSaverNotifyMask);
  unsigned long last = info->idle;
  const double start = now(), end = start + seconds;
  while (now() < end) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      const auto& n = reinterpret_cast<const XScreenSaverNotifyEvent&>(e);
      if (e.type == events + ScreenSaverNotify && n.state != ScreenSaverOff) {
        std::fprintf(stderr, "xprobe: the server's saver came on after %.2f s\n", now() - start);
        return 1;
      }
    }
    XScreenSaverQueryInfo(d, DefaultRootWindow(d), info);
    if (info->state == ScreenSaverOn) {
      std::fprintf(stderr, "xprobe: the server's saver is on after %.2f s\n", now() - start);
      return 1;
    }
    if (info->idle + 100 < last) {
      std::fprintf(stderr, "xprobe: idle time fell from %lu to %lu ms after %.2f s\n", last,
                   info->idle, now() - start);
      return 1;
    }
    last = info->idle;
    pauseMs(20);
  }
  std::printf("%lu\n", last);
  XFree(info);
  return 0;
}

}  // namespace

int same(char** argv) {
  Shot shot;
  if (!shot.load(argv[2])) return 2;
  const std::uint32_t x0 = std::uint32_t(std::atoi(argv[3])),
                      y0 = std::uint32_t(std::atoi(argv[4]));
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, argv[5])) {
    std::fprintf(stderr, "xprobe: cannot read %s: %s\n", argv[5], png.message);
    return 2;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "xprobe: cannot read %s: %s\n", argv[5], png.message);
    return 2;
  }
  long differ = 0;
  std::uint32_t firstX = 0, firstY = 0;
  for (std::uint32_t y = 0; y < png.height; ++y) {
    for (std::uint32_t x = 0; x < png.width; ++x) {
      const unsigned char* p = &rgb[(std::size_t(y) * png.width + x) * 3];
      const std::uint32_t want = p[0] | p[1] << 8 | p[2] << 16;
      if (x0 + x < shot.width && y0 + y < shot.height && shot.at(x0 + x, y0 + y) == want) continue;
      if (differ++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  std::printf("%ld of %u pixels differ", differ, png.width * png.height);
  if (differ) std::printf(", the first at (%u, %u) of the picture", firstX, firstY);
  std::printf("\n");
  return differ ? 1 : 0;
}

int main(int argc, char** argv) {
  tool = "xprobe";
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto num = [&](int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; };
  if (((cmd == "window" || cmd == "ping") && argc > 3) || (cmd == "close" && argc > 2) ||
      (cmd == "figures" && argc > 4)) {
    formName = argv[argc - 1];
  }
  if (cmd == "window") return window(num(2, 5));
  if (cmd == "cursor" && argc > 2) return cursor(argv[2], num(3, 5));
  if (cmd == "close") return closeRequest();
  if (cmd == "ping") return ping(num(2, 5));
  if (cmd == "count" && argc > 2) return count(argc, argv);
  if (cmd == "colour" && argc > 5) return colour(argv);
  if (cmd == "create" && argc > 5) return create(argv);
  if (cmd == "destroy" && argc > 2) return destroy(argv[2]);
  if (cmd == "toplevels") return toplevels();
  if (cmd == "figures" && argc > 2) return figures(std::atoi(argv[2]), num(3, 10));
  if (cmd == "intervals" && argc > 4) return intervals(argc, argv);
  if (cmd == "keyexit" && argc > 3) return keyexit(std::atoi(argv[2]), argv[3]);
  if (cmd == "saver") return saver();
  if (cmd == "same" && argc > 5) return same(argv);
  if (cmd == "saverheld" && argc > 2) return saverHeld(num(2, 5));
  std::fprintf(
      stderr,
      "usage: xprobe "
      "window|cursor|close|ping|count|colour|create|destroy|toplevels|figures|intervals|keyexit|"
      "saver|"
      "saverheld|same ...\n");
  return 2;
}
