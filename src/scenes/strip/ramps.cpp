// Ramp scenes 15 to 20 and 23. Each band's row mapping is written as the scene defines it and is
// evaluated left to right: SH / P * M * 2 / 3 (scene 19) and SH / P * M / 3 * 2 (scene 20) name
// the same row in different orders and are kept apart, and scene 23 places its quarters from
// SH / 4 rather than from SH / P * M.
#include "scenes/strip/ramps.hpp"

#include "scenes/strip/strip_scene.hpp"

namespace stereo {

using F = StretchFunction;

// A tilted plane: 1 at the top, rising to 1.6 at the bottom.
void scene15(Tick& tick) {
  const auto [SH, P, M] = stripFrameOf(tick);
  drawStripScene(tick, 4000, StripBand{[=](double dotY) { return dotY * M; }, F::risingRamp(0.6)});
}

// The opposite tilt: 1.6 at the top, falling to 1 at the bottom.
void scene16(Tick& tick) {
  const auto [SH, P, M] = stripFrameOf(tick);
  drawStripScene(tick, 4000, StripBand{[=](double dotY) { return dotY * M; }, F::fallingRamp(0.6)});
}

// A fold along the middle: 1, 1.6 at mid-height, 1.
void scene17(Tick& tick) {
  reseedField(tick);
  drawTwoHalves(tick, F::risingRamp(0.6), F::fallingRamp(0.6));
  drawGuideDots(tick);
}

// The opposite fold, its bottom half drawn first.
void scene18(Tick& tick) {
  const auto [SH, P, M] = stripFrameOf(tick);
  drawStripScene(
      tick, 2000,
      StripBand{[=](double dotY) { return SH / P * M / 2 + dotY * M / 2; }, F::risingRamp(0.6)},
      StripBand{[=](double dotY) { return dotY * M / 2; }, F::fallingRamp(0.6)});
}

// A trough with a flat floor: 1.6 at the top and bottom, flat over the middle third.
void scene19(Tick& tick) {
  const auto [SH, P, M] = stripFrameOf(tick);
  drawStripScene(
      tick, 1500,
      StripBand{[=](double dotY) { return SH / P * M * 2 / 3 + dotY * M / 3; }, F::risingRamp(0.6)},
      StripBand{[=](double dotY) { return SH / P * M / 3 + dotY * M / 3; }, F::constant(1)},
      StripBand{[=](double dotY) { return dotY * M / 3; }, F::fallingRamp(0.6)});
}

// A ridge with a flat top: 1 at the top and bottom, 1.6 over the middle third.
void scene20(Tick& tick) {
  const auto [SH, P, M] = stripFrameOf(tick);
  drawStripScene(
      tick, 1500, StripBand{[=](double dotY) { return dotY * M / 3; }, F::risingRamp(0.6)},
      StripBand{[=](double dotY) { return SH / P * M / 3 + dotY * M / 3; }, F::constant(1.6)},
      StripBand{[=](double dotY) { return SH / P * M / 3 * 2 + dotY * M / 3; },
                F::fallingRamp(0.6)});
}

// A zigzag of two folds; per dot the quarters are drawn top, bottom, third, second.
void scene23(Tick& tick) {
  const auto [SH, P, M] = stripFrameOf(tick);
  (void)P;  // the quarters are placed from SH / 4
  drawStripScene(
      tick, 1000, StripBand{[=](double dotY) { return dotY * M / 4; }, F::risingRamp(0.8)},
      StripBand{[=](double dotY) { return SH / 4 * 3 + dotY * M / 4; }, F::fallingRamp(0.8)},
      StripBand{[=](double dotY) { return SH / 4 * 2 + dotY * M / 4; }, F::risingRamp(0.8)},
      StripBand{[=](double dotY) { return SH / 4 + dotY * M / 4; }, F::fallingRamp(0.8)});
}

}  // namespace stereo
