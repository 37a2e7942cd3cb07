// The sliding blocks and their three scenes. These scenes switch the surface to pixels and leave
// it so: the ticks that follow draw in pixels until a scene switches to twips.
#include "scenes/overlay/sliding_blocks.hpp"

#include <cmath>

#include "scenes/overlay/overlay_scene.hpp"

namespace stereo {

using F = StretchFunction;

void slidingBlocks(Tick& tick) {
  drawGuideDots(tick);
  tick.surface.setPenWidth(1);
  SaverState& st = tick.state;
  const double SW = st.surfaceWidth, SH = st.surfaceHeight;
  const double M = st.tileDivisor;
  const Colour white = palette16(15);
  for (int pass = 1; pass <= 3; ++pass) {
    const double r1 = tick.nextRandom();
    const double r2 = tick.nextRandom();
    const double r3 = tick.nextRandom();
    for (long row = 1; row <= SH; row += 2) {
      const double y = double(row);
      // The left edge of lane j's block in this row; the same value in both phases.
      double laneX[11];
      for (int j = 1; j <= 10; ++j) {
        laneX[j] = std::floor((SW / 3 + (r1 - 0.5) * 2 * y) +
                              SW / (M / 2 + 4 * r3) * ((j - 5) - (r2 - 0.5)));
      }
      // Show the ten blocks. A point off the surface reads negative: it is not painted and is
      // saved as 0.
      for (int j = 1; j <= 10; ++j) {
        const double x = laneX[j];
        for (int a = 0; a <= 5; ++a) {
          for (int b = 0; b <= 5; ++b) {
            const Colour c = tick.surface.readPixel(float(x + a), float(y + b));
            st.blockCopy[a][b][j] = c;
            if (x <= SW && c >= 0) tick.surface.plot(float(x + a), float(y + b), white);
            if (c < 0) st.blockCopy[a][b][j] = 0;
            tick.yieldEvents();
          }
        }
      }
      // Put them back in reverse lane order. On a surface narrower than 42 pixels the blocks of
      // a row overlap, and a later lane saved the white of an earlier one where they meet;
      // undoing the lanes last to first puts the colour from before the row back everywhere.
      for (int j = 10; j >= 1; --j) {
        const double x = laneX[j];
        for (int a = 0; a <= 5; ++a) {
          for (int b = 0; b <= 5; ++b) {
            if (x <= SW) tick.surface.plot(float(x + a), float(y + b), st.blockCopy[a][b][j]);
            tick.yieldEvents();
          }
        }
      }
    }
  }
  tick.host.rearmTimer(1000);
}

// A fold along the middle.
void scene43(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  tick.yieldEvents();
  drawTwoHalves(tick, F::risingRamp(0.6), F::fallingRamp(0.6));
  slidingBlocks(tick);
}

// One arch, 1.6 at mid-height.
void scene44(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  tick.yieldEvents();
  drawWholeHeightBand(tick, F::sineArch(0.6));
  slidingBlocks(tick);
}

// A sawtooth of M bands, each 1.3 at its top falling to 1.
void scene45(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  tick.yieldEvents();
  const double SH = tick.state.surfaceHeight, M = tick.state.tileDivisor;
  drawSawtoothBands(
      tick, 800, tick.state.tileDivisor,
      [=](double dotY, int j) { return dotY + SH / M * (j - 1); }, F::fallingRamp(0.3), M);
  slidingBlocks(tick);
}

}  // namespace stereo
