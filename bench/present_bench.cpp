// Showing the surface: converting a full 1920x1080 buffer to the window's pixel format.
#include <benchmark/benchmark.h>

#include <vector>

#include "shell/core_present.hpp"

namespace {

void convertFullHd(benchmark::State& s, stereo::PixelLayout layout) {
  std::vector<std::uint32_t> src(1920 * 1080, 0x00ff8040u), dst(1920 * 1080);
  for (auto _ : s) {
    stereo::convertRect(src.data(), 1920, dst.data(), 1920 * 4, {0, 0, 1920, 1080}, layout);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK_CAPTURE(convertFullHd, xrgb, stereo::PixelLayout{16, 8, 0, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convertFullHd, other_layout, stereo::PixelLayout{24, 16, 8, 0xffu})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
