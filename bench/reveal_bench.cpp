// The depth reveal's matcher on a whole 1920x1080 picture, on one core and on all of them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/render/depth_reveal.hpp"
#include "engine/tick.hpp"
#include "shell/surface/framebuffer_surface.hpp"

namespace {

class SeedHost final : public stereo::Host {
 public:
  void yieldEvents() override {}
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return 7; }
};

void BM_MatchRepeats(benchmark::State& s) {
  const int scene = int(s.range(0)), threads = int(s.range(1));
  auto state = std::make_unique<stereo::SaverState>();
  stereo::FramebufferSurface surface(1920, 1080);
  SeedHost host;
  stereo::runTick(*state, surface, host, scene);
  const std::vector<std::uint32_t> colours = surface.expandColours();
  for (auto _ : s) {
    const stereo::RepeatMap map = stereo::matchRepeats(colours.data(), 1920, 1080, threads);
    benchmark::DoNotOptimize(map.distance.data());
  }
}
// Scene 1 (tiles, a box), scene 15 (a ramp), scene 21 (lines over a flat field); threads 0 is
// every core.
BENCHMARK(BM_MatchRepeats)
    ->ArgsProduct({{1, 15, 21}, {1, 0}})
    ->ArgNames({"scene", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
