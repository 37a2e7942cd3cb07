// stereosaver-render: runs the saver's ticks headless and writes the last picture to PNG.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/png_file.hpp"
#include "engine/tick.hpp"
#include "shell/framebuffer_surface.hpp"

namespace {

constexpr const char* kUsage =
    "usage: stereosaver-render --out FILE.png [--scene LIST] [--seed S] [--size WxH]\n"
    "                          [--ticks K] [--twips-per-pixel T]\n"
    "       stereosaver-render --list\n"
    "\n"
    "Runs K ticks of the saver (default 1) back to back, unpaced, on a WxH surface\n"
    "(default 1920x1080) and writes the picture left by the last tick to FILE.png.\n"
    "\n"
    "  --scene LIST         comma-separated scene numbers 1..54; tick k draws element k,\n"
    "                       the last element repeats; without it the drawn numbers are used\n"
    "  --seed S             tick k seeds the generator with (S + k - 1) mod 2^32 (default 1)\n"
    "  --size WxH           surface size in pixels, each 1..16384\n"
    "  --ticks K            number of ticks, 1..100000\n"
    "  --twips-per-pixel T  twips per pixel while the surface is in twips (default 15)\n"
    "  --list               print every scene number, whether it is built, and what it shows\n"
    "  --help               print this text\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "stereosaver-render: %s\n", message.c_str());
  return 2;
}

template <typename T>
bool parseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Seeds tick k with (S + k - 1) mod 2^32; the rest of a tick runs exactly as in the saver.
class RenderHost final : public stereo::Host {
 public:
  explicit RenderHost(std::uint32_t seed) : next_(seed) {}
  void yieldEvents() override {}
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return next_++; }

 private:
  std::uint32_t next_;
};

struct Options {
  std::vector<int> scenes;
  std::uint32_t seed = 1;
  int width = 1920, height = 1080;
  long ticks = 1;
  double twipsPerPixel = stereo::FramebufferSurface::kDefaultTwipsPerPixel;
  std::string out;
};

// Parses argv into options; returns an error message, empty on success.
std::string parse(int argc, char** argv, Options& o) {
  for (int a = 1; a < argc; ++a) {
    const std::string_view opt = argv[a];
    if (a + 1 >= argc) return "option " + std::string(opt) + " needs a value (see --help)";
    const std::string_view value = argv[++a];
    if (opt == "--scene") {
      o.scenes.clear();
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = value.find(',', start);
        const std::string_view item = value.substr(start, comma - start);
        int n = 0;
        if (!parseNumber(item, n) || n < 1 || n > stereo::kSceneCount) {
          return "scene '" + std::string(item) + "' is not a number from 1 to 54";
        }
        if (!stereo::sceneBuilt(n)) {
          return "scene " + std::to_string(n) + " (" + stereo::sceneEntry(n).description +
                 ") is not built yet";
        }
        o.scenes.push_back(n);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    } else if (opt == "--seed") {
      if (!parseNumber(value, o.seed))
        return "seed '" + std::string(value) + "' is not 0..4294967295";
    } else if (opt == "--size") {
      const std::size_t x = value.find('x');
      if (x == std::string_view::npos || !parseNumber(value.substr(0, x), o.width) ||
          !parseNumber(value.substr(x + 1), o.height) || o.width < 1 || o.height < 1 ||
          o.width > 16384 || o.height > 16384) {
        return "size '" + std::string(value) + "' is not WxH with each side 1..16384";
      }
    } else if (opt == "--ticks") {
      if (!parseNumber(value, o.ticks) || o.ticks < 1 || o.ticks > 100000) {
        return "ticks '" + std::string(value) + "' is not a number from 1 to 100000";
      }
    } else if (opt == "--twips-per-pixel") {
      if (!parseNumber(value, o.twipsPerPixel) || !(o.twipsPerPixel > 0) ||
          o.twipsPerPixel > 1440) {
        return "twips per pixel '" + std::string(value) + "' is not a number above 0 up to 1440";
      }
    } else if (opt == "--out") {
      o.out = value;
    } else {
      return "unknown option '" + std::string(opt) + "' (see --help)";
    }
  }
  if (o.out.empty()) return "no output file given (--out FILE.png)";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    const std::string_view opt = argv[a];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (opt == "--list") {
      for (int n = 1; n <= stereo::kSceneCount; ++n) {
        std::printf("%2d  %-9s  %s\n", n, stereo::sceneBuilt(n) ? "built" : "not built",
                    stereo::sceneEntry(n).description);
      }
      return 0;
    }
  }
  Options o;
  if (std::string error = parse(argc, argv, o); !error.empty()) return fail(error);

  stereo::PngFile png(o.out);
  if (!png.ok()) return fail(png.error());

  auto state = std::make_unique<stereo::SaverState>();
  stereo::FramebufferSurface surface(o.width, o.height, o.twipsPerPixel);
  RenderHost host(o.seed);
  for (long k = 1; k <= o.ticks; ++k) {
    int forced = 0;
    if (!o.scenes.empty())
      forced = o.scenes[std::size_t(std::min<long>(k, long(o.scenes.size())) - 1)];
    const stereo::TickResult result = stereo::runTick(*state, surface, host, forced);
    if (!result.drawn) {
      return fail("tick " + std::to_string(k) + " drew scene " +
                  std::to_string(result.sceneNumber) + " (" +
                  stereo::sceneEntry(result.sceneNumber).description +
                  "), which is not built yet; choose scenes with --scene");
    }
  }
  if (!png.commit(surface.pixels(), surface.width(), surface.height())) return fail(png.error());
  return 0;
}
