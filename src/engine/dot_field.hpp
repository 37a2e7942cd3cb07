// The dot field's shared steps: the tiled field, the 4000-dot reseed and the guide dots.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

// Paints dots 1..800 into all 36 tiles, column by column, one yield per plot.
void drawTiledField(Tick& tick);

// New colour, copy-1 position and size for dots 1..4000, one yield per dot; draws nothing.
void reseedField(Tick& tick);

// The three white guide dots near the top edge, one period apart; pen width 5, no yield.
void drawGuideDots(Tick& tick);

// Sets the pen to dot i's size, as every dot loop does before the dot's first plot.
inline void setPenForDot(Tick& tick, int i) {
  tick.surface.setPenWidth(int(tick.state.dotSize[i]));
}

// Plots dot i at (x, y) in its own colour with the current pen.
inline void plotDot(Tick& tick, int i, double x, double y) {
  tick.surface.plot(float(x), float(y), palette16(int(tick.state.dotColor[i])));
}

}  // namespace stereo
