// Warped-tile scenes 10 to 14. The dot loop is always the outermost loop, so every tile thickens
// at the same pace; the plot and yield order inside it is what the viewer watches.
#include "scenes/tiled/warped_tiles.hpp"

#include <cmath>

#include "engine/dot_field.hpp"

namespace stereo {

namespace {

// Scenes 12 to 14: a fresh field on the checkerboard, then the guide dots.
void warpCheckerboard(Tick& tick, double a, bool warpOthers, double b) {
  reseedField(tick);
  drawWarpCheckerboard(tick, a, warpOthers, b, tick.state.tileDivisor - 4);
  drawGuideDots(tick);
}

}  // namespace

void drawWarpCheckerboard(Tick& tick, double a, bool warpOthers, double b, int last) {
  SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  const int m = st.tileDivisor;
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    // The same value in every tile of the dot, so the powers are taken once per dot.
    const double warpedA = tileWarp(x, p, a, sw);
    const double other = warpOthers ? tileWarp(x, p, b, sw) : x;
    for (int s = 0; s <= last; ++s) {
      for (int t = 0; t <= last; ++t) {
        // Plots 1 and 3 step their rows by SH / P, plots 2 and 4 by SH / M; both are a sixth.
        plotDot(tick, i, warpedA + (sw / p) * (2 * s), y + (sh / p) * (2 * t));
        plotDot(tick, i, other + (sw / p) * ((2 * s) + 1), y + (sh / m) * (2 * t));
        plotDot(tick, i, warpedA + (sw / p) * ((2 * s) + 1), y + (sh / p) * ((2 * t) + 1));
        plotDot(tick, i, other + (sw / p) * (2 * s), y + (sh / m) * ((2 * t) + 1));
        tick.yieldEvents();
      }
    }
  }
}

void scene10(Tick& tick) {
  drawTiledField(tick);
  SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  const int m = st.tileDivisor;
  tick.surface.fillBox(float((sw / p) * 3), float((sh / m) * 3), float((sw / p) * 4),
                       float((sh / m) * 4), 0);
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    plotDot(tick, i, tileWarp(st.dotX[i][1], m, 1.2, sw) + (sw / p) * 3,
            st.dotY[i][1] + (sh / m) * 3);
    tick.yieldEvents();
  }
  drawGuideDots(tick);
}

void scene11(Tick& tick) {
  SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  const int m = st.tileDivisor;
  // A fresh field for dots 1 to 800 only: the reseed's three draws per dot (colour, x, y), copy
  // 1 only, so dots 801 to 4000 and the tile copies stay as they were.
  for (int i = 1; i <= 800; ++i) {
    st.dotColor[i] = std::floor(tick.nextRandom() * 7 + 9);
    st.dotX[i][1] = (tick.nextRandom() * sw) / p;
    st.dotY[i][1] = (tick.nextRandom() * sh) / p;
    st.dotSize[i] = 1;
    tick.yieldEvents();
  }
  tick.yieldEvents();
  const int lastS = m - 2;
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    const double warped = tileWarp(x, m, 1.2, sw);
    // s = 3 and 4 land in columns 6 to 9, past the right edge: clipped, but still yielded.
    for (int s = 0; s <= lastS; ++s) {
      for (int t = 1; t <= m; ++t) {
        const double row = y + (sh / m) * (t - 1);
        plotDot(tick, i, warped + (sw / p) * (2 * s), row);
        plotDot(tick, i, x + (sw / p) * ((2 * s) + 1), row);
        tick.yieldEvents();
      }
    }
  }
  drawGuideDots(tick);
}

void scene12(Tick& tick) {
  warpCheckerboard(tick, 1.2, false, 0);
}

void scene13(Tick& tick) {
  warpCheckerboard(tick, 1.1, true, 0.9);
}

void scene14(Tick& tick) {
  warpCheckerboard(tick, 1.15, true, 0.85);
}

}  // namespace stereo
