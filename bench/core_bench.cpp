// Headless figures for the hot paths and for every scene at 1920x1080.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>

#include "engine/random.hpp"
#include "null_host.hpp"
#include "surface_calls.hpp"

#include "engine/dot_field.hpp"
#include "engine/tick.hpp"
#include "shell/pacer.hpp"
#include "shell/surface/framebuffer_surface.hpp"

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

// Scattered points over the whole surface, in twips, as a scene's plots fall.
// With a span of 1920 x 1080 they miss the cache as a scene's plots do; within 64 x 64 pixels they
// measure the operation itself.
template <int Span>
struct Points {
  static constexpr std::size_t kCount = 4096;
  float x[kCount], y[kCount];
  Points() {
    stereo::Random r;
    r.seed(3);
    for (std::size_t k = 0; k < kCount; ++k) {
      x[k] = float(r.nextRandom() * std::min(Span, 1920) * 15);
      y[k] = float(r.nextRandom() * std::min(Span, 1080) * 15);
    }
  }
};

// Through the interface, as scenes call it: the loops live in a file that knows no surface.
template <int Span>
void BM_PlotPen1(benchmark::State& s) {
  static const Points<Span> points;
  FramebufferSurface surface(1920, 1080);
  bench::plotLoop(s, surface, points.x, points.y, points.kCount, stereo::palette16(10));
}
BENCHMARK(BM_PlotPen1<64>)->Name("BM_PlotPen1/in_cache");
BENCHMARK(BM_PlotPen1<1920>)->Name("BM_PlotPen1/scattered");

template <int Span>
void BM_ReadPixel(benchmark::State& s) {
  static const Points<Span> points;
  FramebufferSurface surface(1920, 1080);
  bench::readLoop(s, surface, points.x, points.y, points.kCount);
}
BENCHMARK(BM_ReadPixel<64>)->Name("BM_ReadPixel/in_cache");
BENCHMARK(BM_ReadPixel<1920>)->Name("BM_ReadPixel/scattered");

void BM_YieldThroughHost(benchmark::State& s) {
  stereo::Host& api = bench::nullHost();  // defined elsewhere: a real virtual call, as in scenes
  for (auto _ : s)
    api.yieldEvents();
  benchmark::DoNotOptimize(bench::nullHostYields());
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

// The thread's CPU time in nanoseconds.
std::uint64_t cpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::uint64_t(t.tv_sec) * 1'000'000'000u + std::uint64_t(t.tv_nsec);
}

// A whole tick of scene n (re-arm, reseed, the 800-dot field, the clear and the scene) and, in the
// same tick, the scene's own routine on the field the tick built: counters tick_ms and scene_ms,
// CPU time on one clock. Each repetition is the same tick (the host's seeds start over at 7, so
// the field and every random draw repeat), and the scene is a part of each sample's tick, so that
// no median of the scene can come out above the median of its ticks.
void BM_Tick(benchmark::State& s) {
  const int scene = int(s.range(0));
  auto state = std::make_unique<stereo::SaverState>();
  FramebufferSurface surface(1920, 1080);
  NullHost host;
  std::uint64_t tickNs = 0, sceneNs = 0;
  for (auto _ : s) {
    host.seed = 7;
    const std::uint64_t start = cpuNanoseconds();
    stereo::Tick tick = stereo::beginTick(*state, surface, host, scene);
    const std::uint64_t sceneStart = cpuNanoseconds();
    stereo::sceneEntry(scene).routine(tick);
    const std::uint64_t end = cpuNanoseconds();
    tickNs += end - start;
    sceneNs += end - sceneStart;
  }
  s.counters["tick_ms"] =
      benchmark::Counter(double(tickNs) / 1e6, benchmark::Counter::kAvgIterations);
  s.counters["scene_ms"] =
      benchmark::Counter(double(sceneNs) / 1e6, benchmark::Counter::kAvgIterations);
}

// A whole tick of scene n as the window paces it: every operation and yield charged with the
// window's costs. The figure is the counter paced_s, the seconds the window takes to draw it.
class ChargingHost final : public stereo::Host {
 public:
  explicit ChargingHost(FramebufferSurface& surface) : surface_(surface) {}
  void yieldEvents() override { surface_.charge(stereo::kYieldCost); }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return seed_++; }

 private:
  FramebufferSurface& surface_;
  std::uint32_t seed_ = 7;
};

void BM_PacedTick(benchmark::State& s) {
  const int scene = int(s.range(0));
  auto state = std::make_unique<stereo::SaverState>();
  FramebufferSurface surface(1920, 1080);
  surface.setCosts(stereo::kOperationCosts);
  ChargingHost host(surface);
  std::uint64_t paced = 0;
  for (auto _ : s) {
    const std::uint64_t before = surface.charged();
    stereo::runTick(*state, surface, host, scene);
    paced = surface.charged() - before;
  }
  s.counters["paced_s"] = double(paced) / 1e9;
}

void registerScenes() {
  // One tick per repetition: a tick slowed by the rest of the machine moves no median of 31.
  for (int n = 1; n <= stereo::kSceneCount; ++n) {
    benchmark::RegisterBenchmark("BM_Tick", BM_Tick)
        ->Arg(n)
        ->Iterations(1)
        ->Repetitions(31)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  }
  for (int n = 1; n <= stereo::kSceneCount; ++n) {
    benchmark::RegisterBenchmark("BM_PacedTick", BM_PacedTick)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

const int registered = (registerScenes(), 0);

}  // namespace
