// scene_matrix: runs whole ticks of the saver on the software surface, many cases in one process,
// so that a build with the address and undefined-behaviour sanitizers sees every scene at every
// size. A sanitizer report, a scene that does not end in time or a pixel that holds no colour the
// palette can give fails the run (status 1) and names the case.
//
//   scene_matrix cases --sizes WxH[,WxH...] --seeds S[,S...] --units twips|pixels[,...]
//                      [--scenes A-B|N[,...]]
//       Every scene on every size, seed and unit. A case in twips starts as the saver does (new
//       state, the surface in twips, pen 1); a case in pixels is the second tick after scene 43,
//       as `stereosaver-render --scene 43,N --seed S` runs it.
//   scene_matrix soak --sizes WxH --seeds S --ticks K
//       K ticks back to back on one state and surface, each drawing the scene its draw picks.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/tick.hpp"
#include "shell/surface/framebuffer_surface.hpp"

namespace {

using stereo::FramebufferSurface;
using stereo::SaverState;

// The scene whose tick leaves the surface in pixels for a case in pixels.
constexpr int kPixelScene = 43;
// However large the surface, one tick ends well within this under the sanitizers.
constexpr unsigned kCaseSeconds = 180;

// What the alarm handler prints: the case that did not end.
char currentCase[160] = "start-up";

void onAlarm(int) {
  const char head[] = "scene_matrix: FAIL: did not end within the time allowed: ";
  (void)!write(2, head, sizeof head - 1);
  (void)!write(2, currentCase, std::strlen(currentCase));
  (void)!write(2, "\n", 1);
  _exit(1);
}

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "scene_matrix: %s\n", why);
  std::exit(2);
}

// Tick k gets seed S + k - 1 (mod 2^32), as the renderer gives it; no pacing.
class MatrixHost final : public stereo::Host {
 public:
  explicit MatrixHost(std::uint32_t seed) : next_(seed) {}
  void yieldEvents() override { ++yields; }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return next_++; }
  long yields = 0;

 private:
  std::uint32_t next_;
};

double seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The palette's channels take the levels 0, 128, 192 and 255; a pixel is good when its three
// channels are levels and their combination is one of the 16 colours.
class PaletteCheck {
 public:
  PaletteCheck() {
    for (int& l : level_)
      l = -1;
    level_[0] = 0;
    level_[128] = 1;
    level_[192] = 2;
    level_[255] = 3;
    for (int k = 0; k < 16; ++k) {
      const auto c = std::uint32_t(stereo::palette16(k));
      good_[key(c)] = true;
    }
  }

  // The first pixel that no palette colour explains, or -1. Each code's colour is judged once,
  // and the pixels are read as their codes: at 8K, reading every pixel's colour value took nine
  // tenths of a case under the sanitizers. A pixel whose code escapes holds its value beside it.
  // The check is this program's own and reads only the surface's rows, so it is not itself
  // sanitized: instrumented, it took a tenth of the largest cases.
  __attribute__((no_sanitize("address", "undefined"))) long firstBad(
      const FramebufferSurface& s) const {
    const stereo::ColourCodes& codes = s.colourCodes();
    bool goodCode[256];
    for (int code = 0; code < 256; ++code)
      goodCode[code] = code != stereo::ColourCodes::kEscape &&
                       good(std::uint32_t(codes.colourOf(std::uint8_t(code))));
    // The surface's own calls stay out of the loop: GCC does not inline a sanitized function
    // into one that is not.
    const int width = s.width(), height = s.height();
    // Most pixels hold palette colours, codes 0 to 15: where every palette colour is good, eight
    // codes at a time with none above 15 are good.
    bool paletteGood = true;
    for (int code = 0; code < stereo::ColourCodes::kPaletteCodes; ++code)
      paletteGood = paletteGood && goodCode[code];
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = s.codeRow(y);
      for (int x = 0; x < width;) {
        if (paletteGood && x + 8 <= width) {
          std::uint64_t eight;
          std::memcpy(&eight, row + x, 8);
          if (!(eight & 0xf0f0f0f0f0f0f0f0u)) {
            x += 8;
            continue;
          }
        }
        for (const int end = std::min(x + 8, width); x < end; ++x) {
          if (goodCode[row[x]]) [[likely]]
            continue;
          if (row[x] != stereo::ColourCodes::kEscape || !good(std::uint32_t(s.escapedColour(x, y))))
            return long(y) * width + x;
        }
      }
    }
    return -1;
  }

 private:
  bool good(std::uint32_t c) const {
    const int i = key(c);
    return i >= 0 && good_[i];
  }
  int key(std::uint32_t c) const {
    if (c >> 24) return -1;
    const int r = level_[c & 255], g = level_[(c >> 8) & 255], b = level_[(c >> 16) & 255];
    if ((r | g | b) < 0) return -1;
    return r | g << 2 | b << 4;
  }
  int level_[256];
  bool good_[64] = {};
};

struct Size {
  int width, height;
};

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

long number(const std::string& text, long lo, long hi, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || v < lo || v > hi)
    usage((std::string("bad ") + what).c_str());
  return v;
}

struct Options {
  std::string mode;
  std::vector<Size> sizes;
  std::vector<std::uint32_t> seeds;
  std::vector<std::string> units;
  std::vector<int> scenes;
  long ticks = 0;
};

Options parse(int argc, char** argv) {
  Options o;
  if (argc < 2) usage("usage: scene_matrix cases|soak OPTIONS");
  o.mode = argv[1];
  for (int a = 2; a + 1 < argc; a += 2) {
    const std::string opt = argv[a], value = argv[a + 1];
    if (opt == "--sizes") {
      for (const std::string& s : splitList(value)) {
        const std::size_t x = s.find('x');
        if (x == std::string::npos) usage("bad size");
        o.sizes.push_back({int(number(s.substr(0, x), 0, 16384, "width")),
                           int(number(s.substr(x + 1), 0, 16384, "height"))});
      }
    } else if (opt == "--seeds") {
      for (const std::string& s : splitList(value))
        o.seeds.push_back(std::uint32_t(number(s, 0, 4294967295, "seed")));
    } else if (opt == "--units") {
      for (const std::string& s : splitList(value)) {
        if (s != "twips" && s != "pixels") usage("bad unit");
        o.units.push_back(s);
      }
    } else if (opt == "--scenes") {
      for (const std::string& s : splitList(value)) {
        const std::size_t dash = s.find('-');
        const long lo = number(s.substr(0, dash), 1, stereo::kSceneCount, "scene");
        const long hi = dash == std::string::npos
                            ? lo
                            : number(s.substr(dash + 1), lo, stereo::kSceneCount, "scene range");
        for (long n = lo; n <= hi; ++n)
          o.scenes.push_back(int(n));
      }
    } else if (opt == "--ticks") {
      o.ticks = number(value, 1, 1000000, "ticks");
    } else {
      usage(("unknown option " + opt).c_str());
    }
  }
  if (o.sizes.empty() || o.seeds.empty()) usage("--sizes and --seeds are needed");
  if (o.scenes.empty())
    for (int n = 1; n <= stereo::kSceneCount; ++n)
      o.scenes.push_back(n);
  if (o.units.empty()) o.units = {"twips", "pixels"};
  return o;
}

// One tick; its outcome and the surface's pixels are checked by the caller.
void tick(SaverState& state, FramebufferSurface& surface, MatrixHost& host, int scene) {
  static_cast<void>(stereo::runTick(state, surface, host, scene));
}

int failures = 0;

void check(const PaletteCheck& palette, const FramebufferSurface& surface, double started,
           long yieldsBefore, const MatrixHost& host) {
  alarm(0);
  const long bad = palette.firstBad(surface);
  if (bad >= 0) {
    std::printf(
        "FAIL: %s: pixel (%ld, %ld) holds 0x%08x, no palette colour\n", currentCase,
        bad % surface.width(), bad / surface.width(),
        std::uint32_t(surface.pixel(int(bad % surface.width()), int(bad / surface.width()))));
    ++failures;
  }
  std::printf("%-44s %8.3f s %10ld yields\n", currentCase, seconds() - started,
              host.yields - yieldsBefore);
  std::fflush(stdout);
}

void runCases(const Options& o, const PaletteCheck& palette) {
  for (const Size& size : o.sizes) {
    for (const std::uint32_t seed : o.seeds) {
      for (const std::string& unit : o.units) {
        const bool pixels = unit == "pixels";
        // The start of every case, copied in before it runs: a new saver, or one whose first
        // tick drew scene 43.
        const auto startState = std::make_unique<SaverState>();
        FramebufferSurface startSurface(size.width, size.height);
        MatrixHost startHost(seed);
        if (pixels) {
          std::snprintf(currentCase, sizeof currentCase, "%dx%d seed %u: first tick, scene %d",
                        size.width, size.height, seed, kPixelScene);
          const double t0 = seconds();
          alarm(kCaseSeconds);
          tick(*startState, startSurface, startHost, kPixelScene);
          check(palette, startSurface, t0, 0, startHost);
          if (startSurface.scaleMode() != stereo::ScaleMode::pixels) {
            std::printf("FAIL: %s: the surface is not in pixels afterwards\n", currentCase);
            ++failures;
          }
        }
        const auto state = std::make_unique<SaverState>();
        FramebufferSurface surface(size.width, size.height);
        for (const int scene : o.scenes) {
          *state = *startState;
          surface = startSurface;
          MatrixHost host = startHost;
          std::snprintf(currentCase, sizeof currentCase, "%dx%d seed %u %s: scene %d", size.width,
                        size.height, seed, unit.c_str(), scene);
          const double t0 = seconds();
          alarm(kCaseSeconds);
          tick(*state, surface, host, scene);
          check(palette, surface, t0, startHost.yields, host);
        }
      }
    }
  }
}

void runSoak(const Options& o, const PaletteCheck& palette) {
  const Size size = o.sizes.front();
  const auto state = std::make_unique<SaverState>();
  FramebufferSurface surface(size.width, size.height);
  MatrixHost host(o.seeds.front());
  int drawn[stereo::kSceneCount + 1] = {};
  for (long k = 1; k <= o.ticks; ++k) {
    std::snprintf(currentCase, sizeof currentCase, "%dx%d seed %u: soak tick %ld", size.width,
                  size.height, o.seeds.front(), k);
    const long before = host.yields;
    const double t0 = seconds();
    alarm(kCaseSeconds);
    tick(*state, surface, host, 0);
    ++drawn[state->sceneNumber];
    std::snprintf(currentCase + std::strlen(currentCase),
                  sizeof currentCase - std::strlen(currentCase), " (scene %d, %s)",
                  state->sceneNumber,
                  surface.scaleMode() == stereo::ScaleMode::pixels ? "pixels" : "twips");
    check(palette, surface, t0, before, host);
  }
  int distinct = 0;
  for (int n = 1; n <= stereo::kSceneCount; ++n)
    distinct += drawn[n] > 0;
  std::printf("soak: %ld ticks drew %d distinct scenes\n", o.ticks, distinct);
}

}  // namespace

// The check must see a pixel of no palette colour, one in the side table and one past it, at
// the place it lies; otherwise every case would pass unseen.
bool checkFindsStrayColours(const PaletteCheck& palette) {
  FramebufferSurface s(300, 3);
  s.setScaleMode(stereo::ScaleMode::pixels);
  s.setBackgroundColor(stereo::palette16(0));
  s.clear();
  s.plot(1, 1, stereo::palette16(12));
  if (palette.firstBad(s) != -1) return false;
  s.plot(7, 2, stereo::rgb(1, 2, 3));
  if (palette.firstBad(s) != 2 * 300 + 7) return false;
  // More colours than the side table holds: the last ones are kept beside their code.
  s.clear();
  for (int x = 0; x < stereo::ColourCodes::kSideCapacity + 5; ++x)
    s.plot(float(x), 1, stereo::rgb(1, 2, 3 + x));
  if (s.codeRow(1)[stereo::ColourCodes::kSideCapacity + 4] != stereo::ColourCodes::kEscape)
    return false;
  for (int x = 0; x < stereo::ColourCodes::kSideCapacity + 5; ++x)
    s.plot(float(x), 1, stereo::palette16(x % 16));
  s.plot(stereo::ColourCodes::kSideCapacity + 3, 0, stereo::rgb(9, 9, 9));
  return palette.firstBad(s) == stereo::ColourCodes::kSideCapacity + 3;
}

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  std::signal(SIGALRM, onAlarm);
  const PaletteCheck palette;
  if (!checkFindsStrayColours(palette)) {
    std::printf("FAIL: the palette check missed a pixel of another colour\n");
    return 1;
  }
  const double t0 = seconds();
  if (o.mode == "cases") {
    runCases(o, palette);
  } else if (o.mode == "soak") {
    if (o.ticks < 1) usage("soak needs --ticks");
    runSoak(o, palette);
  } else {
    usage("the mode is cases or soak");
  }
  std::printf("scene_matrix: %.1f s, %d failed\n", seconds() - t0, failures);
  return failures ? 1 : 0;
}
