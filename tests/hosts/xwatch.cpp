// xwatch: when things happen on the screen and to processes, for the tests with real hosts. Each
// command prints "ready" once it watches, so that a test can start the host's action after it,
// then one line of CLOCK_REALTIME nanoseconds (what `date +%s%N` prints) for the events.
//   xwatch field SECONDS X Y W H   the first lit pixel in the rectangle of the screen, then the
//                                  three guide dots of one picture filling it (pen-5 white dots at
//                                  a third, a half and two thirds across, a hundredth down): the
//                                  picture's first tick complete. Prints FIRST FULL.
//   xwatch first SECONDS X Y W H   the first lit pixel in the rectangle alone. Prints FIRST.
//   xwatch exit SECONDS PID...     until every PID has ended; prints the time the last one did
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

// A request the server refused (a shared-memory read it cannot serve, as Xinerama's root).
bool refused = false;
int onError(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}

long long realNs() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

void ready() {
  std::printf("ready\n");
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr, "usage: xwatch field|first SECONDS X Y W H | exit SECONDS PID...\n");
  return 2;
}

// The rectangle of the root window read again and again, through shared memory where it can.
class Grabber {
 public:
  Grabber(Display* d, int x, int y, int w, int h) : d_(d), x_(x), y_(y) {
    const int s = DefaultScreen(d);
    if (XShmQueryExtension(d)) {
      image_ = XShmCreateImage(d, DefaultVisual(d, s), unsigned(DefaultDepth(d, s)), ZPixmap,
                               nullptr, &segment_, unsigned(w), unsigned(h));
      segment_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height,
                              IPC_CREAT | 0600);
      segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
      segment_.readOnly = False;
      shared_ = XShmAttach(d, &segment_);
      XSync(d, False);
      shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    w_ = w;
    h_ = h;
  }

  // False when the server refused (the rectangle off the screen).
  bool grab() {
    if (shared_) {
      refused = false;
      XShmGetImage(d_, DefaultRootWindow(d_), image_, x_, y_, AllPlanes);
      XSync(d_, False);
      if (!refused) return true;
      // Through the socket from now on.
      shared_ = false;
    }
    if (plain_) XDestroyImage(plain_);
    plain_ = XGetImage(d_, DefaultRootWindow(d_), x_, y_, unsigned(w_), unsigned(h_), AllPlanes,
                       ZPixmap);
    return plain_ != nullptr;
  }
  unsigned long at(int x, int y) const {
    return XGetPixel(shared_ ? image_ : plain_, x, y) & 0xffffff;
  }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  Display* d_;
  int x_, y_, w_ = 0, h_ = 0;
  XImage* image_ = nullptr;
  XImage* plain_ = nullptr;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
};

bool anyLit(const Grabber& g) {
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x)
      if (g.at(x, y) != 0) return true;
  return false;
}

// A pen-5 dot in white around (cx, cy): 12 of its 21 pixels (a line drawn later may cross it).
bool whiteDot(const Grabber& g, int cx, int cy) {
  int n = 0;
  for (int y = cy - 3; y <= cy + 3; ++y)
    for (int x = cx - 3; x <= cx + 3; ++x)
      n += x >= 0 && y >= 0 && x < g.width() && y < g.height() && g.at(x, y) == 0xffffff;
  return n >= 12;
}

bool guideDots(const Grabber& g) {
  for (int k = 2; k <= 4; ++k)
    if (!whiteDot(g, g.width() * k / 6, g.height() / 100)) return false;
  return true;
}

int field(double seconds, int x, int y, int w, int h, bool firstOnly = false) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xwatch: cannot open display\n");
    return 2;
  }
  XSetErrorHandler(onError);
  Grabber g(d, x, y, w, h);
  ready();
  const long long end = realNs() + (long long)(seconds * 1e9);
  long long first = 0;
  for (;;) {
    if (realNs() > end) {
      std::fprintf(stderr, "xwatch: %s within %.1f s\n", first ? "no guide dots" : "nothing lit",
                   seconds);
      return 1;
    }
    // Every few milliseconds: the server that draws the pictures serves these reads too.
    const timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
    if (!g.grab()) continue;
    // What the read shows was there by the time it came back.
    const long long t = realNs();
    if (!first && anyLit(g)) first = t;
    if (first && firstOnly) {
      std::printf("%lld\n", first);
      return 0;
    }
    if (first && guideDots(g)) {
      std::printf("%lld %lld\n", first, t);
      return 0;
    }
  }
}

int exits(double seconds, int count, char** pids) {
  std::vector<pollfd> fds;
  for (int i = 0; i < count; ++i) {
    const int fd = int(syscall(SYS_pidfd_open, std::atoi(pids[i]), 0));
    // Gone already: nothing to wait for.
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  ready();
  const long long end = realNs() + (long long)(seconds * 1e9);
  long long last = realNs();
  for (pollfd& p : fds) {
    const long long left = (end - realNs()) / 1'000'000;
    if (left <= 0 || poll(&p, 1, int(left)) != 1) {
      std::fprintf(stderr, "xwatch: still running after %.1f s\n", seconds);
      return 1;
    }
    last = realNs();
  }
  std::printf("%lld\n", last);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view cmd = argv[1];
  const double seconds = std::atof(argv[2]);
  if ((cmd == "field" || cmd == "first") && argc == 7)
    return field(seconds, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                 std::atoi(argv[6]), cmd == "first");
  if (cmd == "exit" && argc > 3) return exits(seconds, argc - 3, argv + 3);
  return usage();
}
