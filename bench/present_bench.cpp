// Showing the surface: converting a full 1920x1080 picture to the window's pixel format.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/tick.hpp"
#include "shell/surface/present.hpp"

namespace {

class SeedHost final : public stereo::Host {
 public:
  void yieldEvents() override {}
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return 7; }
};

// Scene 1's picture (palette colours only, as every scene draws); with offPalette, every 64th
// pixel of it in a colour of its own, so that rows go the slow way in part and some colours
// past the side table are kept at full width.
const stereo::FramebufferSurface& picture(bool offPalette) {
  static const auto make = [](bool off) {
    auto surface = std::make_unique<stereo::FramebufferSurface>(1920, 1080);
    auto state = std::make_unique<stereo::SaverState>();
    SeedHost host;
    stereo::runTick(*state, *surface, host, 1);
    if (off) {
      surface->setScaleMode(stereo::ScaleMode::pixels);
      for (int k = 0; k < 1920 * 1080; k += 64)
        surface->plot(float(k % 1920), float(k / 1920), stereo::rgb(1, 2, 3) + k % 300);
    }
    return surface;
  };
  static const auto plain = make(false), mixed = make(true);
  return offPalette ? *mixed : *plain;
}

void convertFullHd(benchmark::State& s, stereo::PixelLayout layout, bool offPalette) {
  const stereo::FramebufferSurface& surface = picture(offPalette);
  std::vector<std::uint32_t> dst(1920 * 1080);
  stereo::ColourLut lut(layout);
  for (auto _ : s) {
    stereo::convertRect(surface, {0, 0, 1920, 1080}, dst.data(), 1920 * 4, lut);
    benchmark::DoNotOptimize(dst.data());
  }
  s.SetItemsProcessed(s.iterations() * 1920 * 1080);
}
BENCHMARK_CAPTURE(convertFullHd, xrgb, stereo::PixelLayout{16, 8, 0, 0}, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convertFullHd, other_layout, stereo::PixelLayout{24, 16, 8, 0xffu}, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convertFullHd, xrgb_off_palette, stereo::PixelLayout{16, 8, 0, 0}, true)
    ->Unit(benchmark::kMicrosecond);

// The changed blocks of one frame while a scene draws: 8 x 8 blocks scattered over the screen.
void convertScatteredBlocks(benchmark::State& s) {
  const stereo::FramebufferSurface& surface = picture(false);
  std::vector<std::uint32_t> dst(1920 * 1080);
  stereo::ColourLut lut(stereo::PixelLayout{16, 8, 0, 0});
  for (auto _ : s) {
    for (int k = 0; k < 400; ++k) {
      const int x = (k * 397) % 240 * 8, y = (k * 151) % 135 * 8;
      stereo::convertRect(surface, {x, y, x + 8, y + 8}, dst.data(), 1920 * 4, lut);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  s.SetItemsProcessed(s.iterations() * 400 * 64);
}
BENCHMARK(convertScatteredBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
