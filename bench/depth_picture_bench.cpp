// A picture drawn from a depth map against a scene's tick at the same size: the whole tick
// (scaling the map, linking every row with the hidden-surface test, choosing the dots, plotting
// them), and the seconds the window's pacing gives it (counter paced_s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/depth_picture.hpp"
#include "engine/tick.hpp"
#include "shell/pacer.hpp"
#include "shell/surface/framebuffer_surface.hpp"

namespace {

class PacedHost final : public stereo::Host {
 public:
  explicit PacedHost(stereo::FramebufferSurface& surface) : surface_(surface) {}
  void yieldEvents() override { surface_.charge(stereo::kYieldCost); }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return seed_++; }

 private:
  stereo::FramebufferSurface& surface_;
  std::uint32_t seed_ = 7;
};

// A sphere on a plane, at the picture's own size.
stereo::GreyImage sphere(int w, int h) {
  stereo::GreyImage map{w, h, std::vector<std::uint16_t>(std::size_t(w) * std::size_t(h))};
  const double r = h / 3.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d2 = ((x - w / 2.0) * (x - w / 2.0) + (y - h / 2.0) * (y - h / 2.0)) / (r * r);
      const double g = d2 < 1 ? 100 + 155 * std::sqrt(1 - d2) : 100;
      map.values[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint16_t(g * 257);
    }
  }
  return map;
}

void run(benchmark::State& s, bool depth) {
  const int w = int(s.range(0)), h = int(s.range(1));
  const stereo::GreyImage map = sphere(w, h);
  auto state = std::make_unique<stereo::SaverState>();
  stereo::FramebufferSurface surface(w, h);
  surface.setCosts(stereo::kOperationCosts);
  PacedHost host(surface);
  std::uint64_t paced = 0;
  for (auto _ : s) {
    const std::uint64_t before = surface.charged();
    if (depth) {
      stereo::runDepthTick(*state, surface, host, map);
    } else {
      stereo::runTick(*state, surface, host, 15);
    }
    paced = surface.charged() - before;
  }
  s.counters["paced_s"] = double(paced) / 1e9;
}

void BM_DepthTick(benchmark::State& s) {
  run(s, true);
}
void BM_SceneTick15(benchmark::State& s) {
  run(s, false);
}

BENCHMARK(BM_DepthTick)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneTick15)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
