// The loops behind the plot and read figures. This file sees only the DrawingSurface interface,
// as a scene's does, so the compiler cannot turn the calls into inlined code of one surface.
#include "surface_calls.hpp"

namespace bench {

void plotLoop(benchmark::State& s, stereo::DrawingSurface& api, const float* x, const float* y,
              std::size_t count, stereo::Colour colour) {
  std::size_t k = 0;
  for (auto _ : s) {
    api.plot(x[k], y[k], colour);
    k = (k + 1) & (count - 1);
  }
}

void readLoop(benchmark::State& s, const stereo::DrawingSurface& api, const float* x,
              const float* y, std::size_t count) {
  std::size_t k = 0;
  for (auto _ : s) {
    benchmark::DoNotOptimize(api.readPixel(x[k], y[k]));
    k = (k + 1) & (count - 1);
  }
}

}  // namespace bench
