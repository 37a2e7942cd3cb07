// Warped-tile scenes 10 to 14: tiles whose dots have their x bent by a power law.
#pragma once

#include <cmath>

#include "engine/tick.hpp"

namespace stereo {

// Bends x inside its tile: ((x * divisor / surfaceWidth) ^ exponent) * surfaceWidth / divisor.
// For x in [0, surfaceWidth / divisor) the base lies in [0, 1), so the result stays in the tile;
// 0 stays 0. The steps run in this order (multiply, divide, power, multiply, divide) so that the
// rounding is the same wherever the warp is used.
inline double tileWarp(double x, double divisor, double exponent, double surfaceWidth) {
  return std::pow(x * divisor / surfaceWidth, exponent) * surfaceWidth / divisor;
}

// The warped checkerboard of dots 1..800 in 2 x 2 blocks s, t = 0..last: plots 1 and 3 (column
// and row both even or both odd) take exponent a, plots 2 and 4 exponent b, or the dot's own x
// when warpOthers is false. Four plots, then one yield, per block; draws no guide dots.
void drawWarpCheckerboard(Tick& tick, double a, bool warpOthers, double b, int last);

void scene10(Tick& tick);
void scene11(Tick& tick);
void scene12(Tick& tick);
void scene13(Tick& tick);
void scene14(Tick& tick);

}  // namespace stereo
