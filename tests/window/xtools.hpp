// What the window test tools (xprobe, xstress) share: the clock, the display, finding the saver's
// window, xwd screenshots and watching the pictures a window shows.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

namespace xtools {

// The tool's name in its messages.
inline const char* tool = "xtools";
// The name of the window looked for.
inline const char* formName = "Form1";

inline double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline void pauseMs(int ms) {
  const timespec t{ms / 1000, long(ms % 1000) * 1'000'000};
  nanosleep(&t, nullptr);
}

inline Display* open() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "%s: cannot open display\n", tool);
    std::exit(2);
  }
  return d;
}

// The mapped top-level window named formName, or None.
inline Window findForm(Display* d) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned n = 0;
  Window found = None;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return None;
  for (unsigned i = 0; i < n && found == None; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &name) && name && std::strcmp(name, formName) == 0 &&
        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
      found = children[i];
    }
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// Waits for findForm, polling every pollMs; ends the tool with status 1 at the deadline.
inline Window waitForm(Display* d, double seconds, int pollMs = 10) {
  const double end = now() + seconds;
  for (;;) {
    if (Window w = findForm(d)) return w;
    if (now() > end) {
      std::fprintf(stderr, "%s: no mapped window %s within %.1f s\n", tool, formName, seconds);
      std::exit(1);
    }
    pauseMs(pollMs);
  }
}

inline std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// An xwd screenshot of 32 bits per pixel, read whole.
struct Shot {
  std::vector<unsigned char> b;
  std::uint32_t width = 0, height = 0, byteOrder = 0, pitch = 0;
  std::size_t start = 0;

  bool load(const char* file) {
    // Read in one piece at its size: byte by byte through a stream iterator, growing the buffer
    // as it went, a 4K screenshot (33 MB) took a tenth of a second.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size < 100) return false;
    b.resize(std::size_t(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(b.data()), size)) return false;
    const std::uint32_t header = be32(&b[0]), bpp = be32(&b[44]), ncolors = be32(&b[76]);
    width = be32(&b[16]);
    height = be32(&b[20]);
    byteOrder = be32(&b[28]);
    pitch = be32(&b[48]);
    start = header + std::size_t(ncolors) * 12;
    if (bpp != 32 || b.size() < start + std::size_t(pitch) * height) {
      std::fprintf(stderr, "%s: expected a 32-bit xwd image\n", tool);
      return false;
    }
    return true;
  }

  // Red + 256 * green + 65536 * blue at x, y; 0 outside the picture.
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
    if (x >= width || y >= height) return 0;
    const unsigned char* p = &b[start + std::size_t(y) * pitch + std::size_t(x) * 4];
    // Byte order 0 (LSBFirst) keeps blue, green, red in the first three bytes, 1 in the last.
    return byteOrder == 0 ? p[2] | p[1] << 8 | p[0] << 16 : p[1] | p[2] << 8 | p[3] << 16;
  }
};

// Damage reports on the saver's window: one per picture shown. The reports of one picture (a
// rectangle per row of changed blocks) carry the same server time or nearly; pictures are told
// apart, and their gaps measured, by the server's clock, so that reports read here in one batch
// (this tool having been kept off the processor for a while) still count as separate pictures.
struct FrameWatch {
  Display* d;
  int damageEvent = 0;
  // When the last picture was read here (-1 before the first), and the server's time between it
  // and the picture before (-1 for the first), both in seconds.
  double last = -1;
  double gap = -1;
  Time serverLast = 0;

  FrameWatch(Display* display, double waitSeconds) : d(display) {
    int error = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &error)) {
      std::fprintf(stderr, "%s: no DAMAGE extension\n", tool);
      std::exit(2);
    }
    XDamageCreate(d, waitForm(d, waitSeconds), XDamageReportRawRectangles);
    XSync(d, False);
  }

  // Waits up to `seconds` for the next picture; returns the time it was read, or -1.
  double next(double seconds) {
    const double end = now() + seconds;
    for (;;) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != damageEvent + XDamageNotify) continue;
        const Time server = reinterpret_cast<const XDamageNotifyEvent&>(e).timestamp;
        // The server's clock counts milliseconds in 32 bits and wraps.
        const std::uint32_t since = std::uint32_t(server - serverLast);
        const bool first = last < 0;
        serverLast = server;
        if (!first && since <= 2) continue;
        last = now();
        gap = first ? -1 : since / 1000.0;
        return last;
      }
      const double left = end - now();
      if (left <= 0) return -1;
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, int(left * 1000) + 1);
    }
  }

  // Waits until the window draws, by the time `give`: the fifth of a run of pictures each less
  // than 40 ms after the one before. At the deadline says what it saw instead, and returns false.
  bool drawing(double give) {
    int pictures = 0, run = 0, longest = 0;
    double widest = 0;
    const double start = now();
    while (run < 5) {
      const double previous = last;
      if (next(give - now()) < 0) {
        const double quiet = now() - (previous > start ? previous : start);
        std::fprintf(stderr,
                     "%s: no run of five pictures each less than 40 ms apart within %.0f s: "
                     "%d pictures, the longest run %d, the widest gap %.2f s\n",
                     tool, give - start, pictures, longest, widest > quiet ? widest : quiet);
        return false;
      }
      ++pictures;
      if (gap > widest) widest = gap;
      run = gap >= 0 && gap < 0.04 ? run + 1 : 0;
      if (run > longest) longest = run;
    }
    return true;
  }
};

}  // namespace xtools
