// Headless figures for the hot paths and for every built scene at 1920x1080.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/dot_field.hpp"
#include "engine/tick.hpp"
#include "shell/framebuffer_surface.hpp"

namespace {

using stereo::FramebufferSurface;

class NullHost final : public stereo::Host {
 public:
  void yieldEvents() override { ++yields; }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return seed++; }
  long yields = 0;
  std::uint32_t seed = 7;
};

void BM_PlotPen1(benchmark::State& s) {
  FramebufferSurface surface(1920, 1080);
  stereo::DrawingSurface& api = surface;  // through the interface, as scenes call it
  float x = 0, y = 0;
  for (auto _ : s) {
    api.plot(x, y, 0x00ff00);
    x += 37.0f;
    if (x >= 28800.0f) {
      x -= 28800.0f;
      y += 15.0f;
      if (y >= 16200.0f) y = 0;
    }
  }
}
BENCHMARK(BM_PlotPen1);

void BM_ReadPixel(benchmark::State& s) {
  FramebufferSurface surface(1920, 1080);
  const stereo::DrawingSurface& api = surface;
  float x = 0, y = 0;
  for (auto _ : s) {
    benchmark::DoNotOptimize(api.readPixel(x, y));
    x += 37.0f;
    if (x >= 28800.0f) {
      x -= 28800.0f;
      y += 15.0f;
      if (y >= 16200.0f) y = 0;
    }
  }
}
BENCHMARK(BM_ReadPixel);

void BM_YieldThroughHost(benchmark::State& s) {
  NullHost host;
  stereo::Host& api = host;
  for (auto _ : s)
    api.yieldEvents();
  benchmark::DoNotOptimize(host.yields);
}
BENCHMARK(BM_YieldThroughHost);

void BM_DrawTiledField(benchmark::State& s) {
  auto state = std::make_unique<stereo::SaverState>();
  FramebufferSurface surface(1920, 1080);
  NullHost host;
  stereo::runTick(*state, surface, host, 1);  // builds a field
  stereo::Tick tick{*state, surface, host};
  for (auto _ : s)
    stereo::drawTiledField(tick);
}
BENCHMARK(BM_DrawTiledField)->Unit(benchmark::kMicrosecond);

// A whole tick (field set-up, clear and scene) for scene n.
void BM_Scene(benchmark::State& s) {
  const int scene = int(s.range(0));
  auto state = std::make_unique<stereo::SaverState>();
  FramebufferSurface surface(1920, 1080);
  NullHost host;
  for (auto _ : s)
    stereo::runTick(*state, surface, host, scene);
}

void registerScenes() {
  for (int n = 1; n <= stereo::kSceneCount; ++n) {
    if (!stereo::sceneBuilt(n)) continue;
    benchmark::RegisterBenchmark(("BM_Scene/" + std::to_string(n)).c_str(), BM_Scene)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
  }
}

const int registered = (registerScenes(), 0);

}  // namespace
