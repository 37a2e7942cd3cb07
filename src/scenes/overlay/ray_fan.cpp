// The ray fan and its four scenes. These scenes switch the surface to twips and leave it so: the
// ticks that follow draw in twips until a scene switches to pixels.
#include "scenes/overlay/ray_fan.hpp"

#include <cmath>

#include "scenes/overlay/overlay_scene.hpp"

namespace stereo {

using F = StretchFunction;

void rayFan(Tick& tick) {
  drawGuideDots(tick);
  tick.surface.setPenWidth(1);
  const SaverState& st = tick.state;
  const double SW = st.surfaceWidth, SH = st.surfaceHeight;
  const double M = st.tileDivisor;
  for (int pass = 1; pass <= 4; ++pass) {
    const double r1 = tick.nextRandom();
    const double r2 = tick.nextRandom();
    const double r3 = tick.nextRandom();
    const Colour colour = palette16(10 + pass);
    for (long row = 1; row <= SH; row += 60) {
      const double y = double(row);
      for (int j = 1; j <= 10; ++j) {
        // The lean times y first, then the lane's offset in spacings of SW / (M / 2 + 6 * r3).
        const double x = std::floor((SW / 2 + (r1 - 0.5) * 2 * y) +
                                    SW / (M / 2 + 6 * r3) * ((j - 5) - (r2 - 0.5)));
        // A lane exactly on SW passes and is plotted just off the surface, leaving no mark.
        if (x >= 0 && x <= SW) tick.surface.plot(float(x), float(y), colour);
        tick.yieldEvents();
      }
    }
  }
  tick.host.rearmTimer(10000);
}

// A fold along the middle.
void scene41(Tick& tick) {
  openOverlayScene(tick, ScaleMode::twips);
  drawTwoHalves(tick, F::risingRamp(0.6), F::fallingRamp(0.6));
  rayFan(tick);
}

// One arch, 1.6 at mid-height.
void scene42(Tick& tick) {
  openOverlayScene(tick, ScaleMode::twips);
  drawWholeHeightBand(tick, F::sineArch(0.6));
  rayFan(tick);
}

// A sawtooth of six bands, each 1.3 at its top falling to 1. The 6 is the number 6, not M.
void scene53(Tick& tick) {
  openOverlayScene(tick, ScaleMode::twips);
  tick.yieldEvents();
  const double SH = tick.state.surfaceHeight;
  drawSawtoothBands(
      tick, 800, 6, [=](double dotY, int j) { return dotY + SH / 6 * (j - 1); },
      F::fallingRamp(0.3), 6);
  rayFan(tick);
}

// A zigzag of two folds; per dot the quarters are drawn top, bottom, third, second. The 3 / 2 and
// the 6 are numbers, not M.
void scene54(Tick& tick) {
  openOverlayScene(tick, ScaleMode::twips);
  const double SH = tick.state.surfaceHeight;
  drawStripBands(
      tick, 1000, 6, StripBand{[=](double dotY) { return dotY * 3 / 2; }, F::risingRamp(0.8)},
      StripBand{[=](double dotY) { return SH / 4 * 3 + dotY * 3 / 2; }, F::fallingRamp(0.8)},
      StripBand{[=](double dotY) { return SH / 4 * 2 + dotY * 3 / 2; }, F::risingRamp(0.8)},
      StripBand{[=](double dotY) { return SH / 4 + dotY * 3 / 2; }, F::fallingRamp(0.8)});
  rayFan(tick);
}

}  // namespace stereo
