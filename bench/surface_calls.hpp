// The plot and read loops, defined in their own file so that every call stays a virtual call.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

#include "shell/surface/surface.hpp"

namespace bench {

// Plots (x[k], y[k]) for k = 0, 1, ... (modulo count, a power of two) in `colour`, one per
// iteration; or reads them back.
void plotLoop(benchmark::State& s, stereo::DrawingSurface& api, const float* x, const float* y,
              std::size_t count, stereo::Colour colour);
void readLoop(benchmark::State& s, const stereo::DrawingSurface& api, const float* x,
              const float* y, std::size_t count);

}  // namespace bench
