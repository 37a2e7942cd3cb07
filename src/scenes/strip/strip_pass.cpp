// The strip pass.
#include "scenes/strip/strip_pass.hpp"

#include "engine/dot_field.hpp"

namespace stereo {

void stripPass(Tick& tick, int i, double Y, const StretchFunction& F, double D) {
  const SaverState& st = tick.state;
  const double SW = st.surfaceWidth;
  const double dotX = st.dotX[i][1];
  // The factor does not change within a pass, so it is formed once.
  const double s = F.factor(st.dotY[i][1], tick.periodDivisor, st.surfaceHeight);
  if (s > 0 && D > 0) {
    for (int k = 0;; ++k) {
      // k * SW first, then / D, then + dotX, then * s.
      const double x = (dotX + k * SW / D) * s;
      // Tested before the plot and strictly, so a repeat landing on SW is not drawn.
      if (!(x < SW)) break;
      plotDot(tick, i, x, Y);
    }
  }
  tick.yieldEvents();
}

}  // namespace stereo
