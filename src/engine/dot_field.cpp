// The dot field's shared steps.
#include "engine/dot_field.hpp"

#include <cmath>

namespace stereo {

// Draws the field from state that the tick prepared earlier. The tiled pass pairs each x copy with
// each y copy, so six of each give 36 plots and 36 yields per dot. A reseed refills copy 1 only,
// leaving the further copies as they were.
void drawTiledField(Tick& tick) {
  SaverState& st = tick.state;
  for (int i = 1; i <= 800; ++i) {
    tick.surface.setPenWidth(int(st.dotSize[i]));
    const int tiles = st.tileDivisor;
    for (int s = 1; s <= tiles; ++s) {
      for (int t = 1; t <= tiles; ++t) {
        plotDot(tick, i, st.dotX[i][s], st.dotY[i][t]);
        tick.yieldEvents();
      }
    }
  }
}

void reseedField(Tick& tick) {
  SaverState& st = tick.state;
  for (int i = 1; i <= 4000; ++i) {
    // Three draws per dot, in this order: colour, x, y.
    st.dotColor[i] = std::floor(7 * tick.nextRandom() + 9);
    // Scaled by the tick's period divisor, not by tileDivisor as in beginTick.
    st.dotX[i][1] = (tick.nextRandom() * st.surfaceWidth) / tick.periodDivisor;
    st.dotY[i][1] = (tick.nextRandom() * st.surfaceHeight) / tick.periodDivisor;
    st.dotSize[i] = 1;
    tick.yieldEvents();
  }
}

void drawGuideDots(Tick& tick) {
  SaverState& st = tick.state;
  tick.surface.setPenWidth(5);
  // With a divisor of 6 the centre is 3, so k runs 2, 3, 4: x = 320, 480, 640 on a width of 960.
  st.guideCentre = std::floor(tick.periodDivisor / 2);
  const double last = st.guideCentre + 1;
  for (double k = st.guideCentre - 1; k <= last; k += 1) {
    tick.surface.plot(float((st.surfaceWidth / tick.periodDivisor) * k),
                      float(st.surfaceHeight / 100), palette16(15));
  }
}

}  // namespace stereo
