// A depth map of one's own drawn as a random-dot stereogram, in the look of the scenes: the
// palette's dots on black, the period a sixth of the width, the three white guide dots, plotted
// dot by dot in a random order from the tick's seed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/host.hpp"
#include "engine/saver_state.hpp"
#include "engine/tick.hpp"
#include "shell/surface/surface.hpp"

namespace stereo {

// A decoded depth map: 16-bit greys row by row from the top, light near, dark far (an 8-bit
// grey g is g * 257 here).
struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint16_t> values;

  std::uint16_t at(int x, int y) const {
    return values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

// The repeat distance of grey g (0 to 255, fractions for 16-bit greys), in periods: black (far)
// at the field's own period, white at 0.7 periods, the nearest depth the scenes use.
inline constexpr double repeatPeriods(double grey) {
  return 1.0 - 0.3 * grey / 255.0;
}

// The map scaled to width x height pixels, keeping its aspect ratio, centred on black (the far
// background): row y as greys 0..255 into out[0..width). Scaling down averages the pixels each
// drawn pixel covers; scaling up interpolates between pixel centres.
class ScaledDepth {
 public:
  ScaledDepth(const GreyImage& map, int width, int height);
  void row(int y, double* out);

 private:
  const GreyImage& map_;
  int width_, height_;
  double scale_ = 0;           // drawn pixels per map pixel
  double left_ = 0, top_ = 0;  // where the map's top-left corner lands, in drawn pixels
  std::vector<double> columns_;
};

// The share of pixels that are dots at width x height: as many as a strip scene lights with its
// 4000 dots repeated six times across (fewer than 24,000 pixels on small pictures, where plots
// fall on the same pixel).
double depthDotShare(int width, int height);

// One tick that draws the map instead of a scene: the tick's timer, seed and black background,
// the surface in pixels, the stereogram's dots in a random order (one yield a plot, as the tiled
// field yields) and the guide dots. sceneNumber becomes 0.
TickResult runDepthTick(SaverState& state, DrawingSurface& surface, Host& host,
                        const GreyImage& map);

}  // namespace stereo
