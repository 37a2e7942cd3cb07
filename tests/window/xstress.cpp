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
//   xstress white FILE.xwd X0 X1 Y [SCALE]   0 when a dot of pen 5 in white, drawn at the pixel
//                                   scale, lies within a pixel of X0..X1 and 2 of Y (12 of its
//                                   21 pixels white: a line drawn later may cross it)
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

#include <algorithm>
#include <cstddef>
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

// A picture, then none for 0.5 s, by the time `give`.
bool standing(FrameWatch& watch, double give) {
  if (watch.next(give - now()) < 0) return false;
  while (watch.next(0.5) >= 0) {
    if (now() > give) return false;
  }
  return true;
}

int phase(const std::string& which, double seconds) {
  Display* d = open();
  FrameWatch watch(d, 10);
  const double give = now() + seconds;
  const bool ok = which == "drawing" ? watch.drawing(give) : standing(watch, give);
  if (!ok) std::fprintf(stderr, "xstress: not %s within %.0f s\n", which.c_str(), seconds);
  return ok ? 0 : 1;
}

int nexttick(double seconds) {
  Display* d = open();
  FrameWatch watch(d, 10);
  const double give = now() + seconds;
  // The tick now running (or the picture standing) ends; then the next one draws and ends.
  if (!standing(watch, give) || !standing(watch, give)) {
    std::fprintf(stderr, "xstress: no further tick ended within %.0f s\n", seconds);
    return 1;
  }
  return 0;
}

int grid(const char* file, int n) {
  Shot shot;
  if (!shot.load(file)) return 2;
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

int white(const char* file, int x0, int x1, int cy, int scale) {
  Shot shot;
  if (!shot.load(file)) return 2;
  const auto lit = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < int(shot.width) && y < int(shot.height) &&
           shot.at(std::uint32_t(x), std::uint32_t(y)) == 0xffffff;
  };
  // Counted over one dot's own pixels, as large as the picture's pixels: the pictures' own
  // scattered white pixels filled 12 of the whole area's 63 now and then, never 12 of one dot's.
  const int s = std::max(scale, 1), size = 5 * s;
  for (int y = cy - 2 * s; y <= cy + 2 * s; ++y) {
    for (int x = x0 - s; x <= x1 + s; ++x) {
      int count = 0;
      for (int v = 0; v < size; ++v) {
        for (int u = 0; u < size; ++u) {
          const bool corner = (u < s || u >= 4 * s) && (v < s || v >= 4 * s);
          count += !corner && lit(x - size / 2 + u, y - size / 2 + v);
        }
      }
      if (count >= 12 * s * s) return 0;
    }
  }
  return 1;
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
  tool = "xstress";
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto num = [&](int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; };
  if (cmd == "wiggle") return wiggle(num(2, 10));
  if (cmd == "keyburst" && argc > 3) return keyburst(std::atoi(argv[2]), std::atoi(argv[3]));
  if (cmd == "phase" && argc > 2) return phase(argv[2], num(3, 20));
  if (cmd == "nexttick") return nexttick(num(2, 60));
  if (cmd == "grid" && argc > 3) return grid(argv[2], std::atoi(argv[3]));
  if (cmd == "white" && argc > 5)
    return white(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                 int(num(6, 1)));
  if (cmd == "squat" && argc > 2) return squat(argc - 2, argv + 2);
  if (cmd == "focus") return focus();
  std::fprintf(stderr,
               "usage: xstress wiggle|keyburst|phase|nexttick|grid|white|squat|focus ...\n");
  return 2;
}
