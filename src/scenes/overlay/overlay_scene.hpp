// The opening that every overlay scene shares, and the sawtooth field that three of them draw.
#pragma once

#include "engine/dot_field.hpp"
#include "scenes/strip/strip_scene.hpp"

namespace stereo {

// Switches the surface to the scene's unit, reads its size in that unit and lays a fresh
// 4000-dot field there. The unit is left in force for the ticks that follow.
inline void openOverlayScene(Tick& tick, ScaleMode unit) {
  tick.surface.setScaleMode(unit);
  tick.state.surfaceWidth = tick.surface.scaleWidth();
  tick.state.surfaceHeight = tick.surface.scaleHeight();
  reseedField(tick);
}

// For dots 1..count, bands j = 1..bands, each with the pen set to the dot's size before it:
// stripPass(i, row(dotY, j), stretch, D).
template <class RowMapping>
void drawSawtoothBands(Tick& tick, int count, int bands, RowMapping&& row,
                       const StretchFunction& stretch, double D) {
  for (int i = 1; i <= count; ++i) {
    const double dotY = tick.state.dotY[i][1];
    for (int j = 1; j <= bands; ++j) {
      setPenForDot(tick, i);
      stripPass(tick, i, row(dotY, j), stretch, D);
    }
  }
}

}  // namespace stereo
