// wlprobe: the Wayland session under test. Covers every output, draws a changing pattern of dots
// with damage, prints the outputs it covers, and ends with status 0 on a key, a click, a pointer
// jump or a close; prints how many shared-memory buffers it holds whenever that changes;
// --measure prints frames per second, CPU and memory after a given time.
#include <poll.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/wayland/buffer.hpp"
#include "shell/wayland/session.hpp"

namespace {

using stereo::WaylandSession;

// More than this many pixels between two successive pointer reports on one output is a jump.
constexpr double kJumpLimitSquared = 100000;

struct Options {
  int dots = 32;          // dots per output per frame
  int size = 4;           // a dot's side in pixels
  double fps = 60;        // frames per second asked for
  double measure = 0;     // seconds to run and report figures; 0 runs until input ends it
  bool stand = false;     // draw nothing after the first black frame
  double repaint = 0;     // seconds between whole-output damages (0: never), as the saver's ticks
  bool toplevel = false;  // fullscreen toplevels also where the compositor offers layers
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "wlprobe: %s\nusage: wlprobe [--dots N] [--size PIXELS] [--fps F] "
               "[--measure SECONDS] [--stand] [--repaint SECONDS] [--toplevel]\n",
               why);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--stand") {
      o.stand = true;
      continue;
    }
    if (a == "--toplevel") {
      o.toplevel = true;
      continue;
    }
    if (i + 1 >= argc) usage(("no value after " + a).c_str());
    char* end = nullptr;
    const double v = std::strtod(argv[++i], &end);
    if (*end || v < 0 || v > 1e6) usage(("bad value for " + a).c_str());
    if (a == "--dots") {
      o.dots = int(v);
    } else if (a == "--size") {
      o.size = v >= 1 ? int(v) : 1;
    } else if (a == "--fps") {
      o.fps = v > 0 ? v : 60;
    } else if (a == "--measure") {
      o.measure = v;
    } else if (a == "--repaint") {
      o.repaint = v;
    } else {
      usage(("unknown option " + a).c_str());
    }
  }
  return o;
}

// The saver's dot colours, as XRGB8888.
constexpr std::uint32_t kColours[] = {0x0000ff, 0x00ff00, 0x00ffff, 0xff0000,
                                      0xff00ff, 0xffff00, 0xffffff};

class Probe final : public stereo::WaylandEvents {
 public:
  const char* ended = nullptr;
  std::string endDetail;

  void keyPressed(std::uint32_t key) override { end("key", key); }
  void buttonPressed(std::uint32_t button) override { end("button", button); }
  void closeRequested() override { end("close", 0); }
  void pointerEntered(std::size_t output, double x, double y) override { report(output, x, y); }
  void pointerMoved(std::size_t output, double x, double y) override { report(output, x, y); }
  void pointerLeft(std::size_t) override { seen_ = false; }

 private:
  void end(const char* what, std::uint32_t code) {
    if (ended) return;
    ended = what;
    endDetail = std::to_string(code);
  }
  // The first report, and the first on another output, only set where the pointer is.
  void report(std::size_t output, double x, double y) {
    if (seen_ && output == output_) {
      const double dx = x - x_, dy = y - y_;
      if (dx * dx + dy * dy > kJumpLimitSquared) {
        end("jump", 0);
        return;
      }
    }
    seen_ = true;
    output_ = output;
    x_ = x;
    y_ = y;
  }
  bool seen_ = false;
  std::size_t output_ = 0;
  double x_ = 0, y_ = 0;
};

std::uint32_t nextRandom(std::uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return std::uint32_t(s >> 16);
}

void printOutputs(const WaylandSession& session) {
  std::printf("outputs %zu\n", session.outputs().size());
  for (const auto& o : session.outputs()) {
    std::printf("output %u %s %dx%d %dx%dmm scale %g\n", o.id, o.name.c_str(), o.width, o.height,
                o.widthMm, o.heightMm, o.scale);
  }
  std::fflush(stdout);
}

// One frame on output k: random dots, each damaged on its own (or all of the output, when
// `whole`), then one commit.
void drawDots(WaylandSession& session, std::size_t k, const Options& o, std::uint64_t& seed,
              bool whole) {
  const stereo::WaylandCanvas* c = session.canvas(k);
  if (!c || c->width < o.size || c->height < o.size) return;
  if (whole) session.damage(k, 0, 0, c->width, c->height);
  for (int i = 0; i < o.dots; ++i) {
    const int x = int(nextRandom(seed) % std::uint32_t(c->width - o.size + 1));
    const int y = int(nextRandom(seed) % std::uint32_t(c->height - o.size + 1));
    const std::uint32_t colour = kColours[nextRandom(seed) % 7];
    for (int dy = 0; dy < o.size; ++dy) {
      auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(c->pixels) +
                                                   std::size_t(y + dy) * std::size_t(c->pitch));
      for (int dx = 0; dx < o.size; ++dx)
        row[x + dx] = colour;
    }
    session.damage(k, x, y, o.size, o.size);
  }
  session.commit(k);
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void printFigures(const WaylandSession& s, double seconds, double cpu) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const WaylandSession::Figures& f = s.figures();
  const auto mean = [](std::int64_t sum, std::uint64_t n) {
    return n ? double(sum) / 1e6 / double(n) : 0.0;
  };
  std::printf(
      "figures seconds %.2f commits %llu commits/s %.1f refused %llu cpu %.2f%% maxrss-kb %ld\n"
      "frames %llu held-after-frame %llu frame-ms mean %.2f max %.2f\n"
      "releases %llu release-ms mean %.2f max %.2f\n",
      seconds, static_cast<unsigned long long>(f.commits), double(f.commits) / seconds,
      static_cast<unsigned long long>(f.refusals), 100.0 * cpu / seconds, u.ru_maxrss,
      static_cast<unsigned long long>(f.frames), static_cast<unsigned long long>(f.heldAfterFrame),
      mean(f.frameDelaySum, f.frames), double(f.frameDelayMax) / 1e6,
      static_cast<unsigned long long>(f.releases), mean(f.releaseDelaySum, f.releases),
      double(f.releaseDelayMax) / 1e6);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  Probe probe;
  std::string reason;
  auto session = WaylandSession::open(
      probe, reason, o.toplevel ? stereo::WaylandRole::toplevel : stereo::WaylandRole::saver);
  if (!session) {
    std::fprintf(stderr, "wlprobe: %s\n", reason.c_str());
    return 1;
  }
  std::uint64_t layout = ~std::uint64_t(0), seed = 0x9e3779b97f4a7c15u;
  std::size_t buffers = 0;
  const std::int64_t period = std::int64_t(1e9 / o.fps);
  const std::int64_t start = stereo::monotonicNow();
  const std::int64_t deadline = o.measure > 0 ? start + std::int64_t(o.measure * 1e9) : -1;
  const double cpuStart = cpuSeconds();
  std::int64_t next = start;
  std::int64_t nextRepaint = o.repaint > 0 ? start + std::int64_t(o.repaint * 1e9) : -1;
  for (;;) {
    if (!session->flush()) break;
    const std::int64_t now = stereo::monotonicNow();
    std::int64_t until = o.stand ? (deadline > 0 ? deadline : now + 1'000'000'000) : next;
    if (deadline > 0 && deadline < until) until = deadline;
    pollfd p{session->fd(), short(POLLIN | (session->wantsWrite() ? POLLOUT : 0)), 0};
    const std::int64_t wait = until - now;
    poll(&p, 1, wait > 0 ? int((wait + 999'999) / 1'000'000) : 0);
    if (!session->dispatch()) break;
    if (probe.ended) {
      std::printf("end %s %s\n", probe.ended, probe.endDetail.c_str());
      return 0;
    }
    if (session->layout() != layout) {
      layout = session->layout();
      printOutputs(*session);
    }
    if (session->buffers() != buffers) {
      buffers = session->buffers();
      std::printf("buffers %zu\n", buffers);
      std::fflush(stdout);
    }
    const std::int64_t t = stereo::monotonicNow();
    if (!o.stand && t >= next) {
      const bool whole = nextRepaint > 0 && t >= nextRepaint;
      if (whole) nextRepaint = t + std::int64_t(o.repaint * 1e9);
      for (std::size_t k = 0; k < session->outputs().size(); ++k)
        drawDots(*session, k, o, seed, whole);
      next += period;
      if (next <= t) next = t + period;
    }
    if (deadline > 0 && t >= deadline) {
      printFigures(*session, double(t - start) / 1e9, cpuSeconds() - cpuStart);
      return 0;
    }
  }
  std::fprintf(stderr, "wlprobe: %s\n", session->error().c_str());
  return 1;
}
