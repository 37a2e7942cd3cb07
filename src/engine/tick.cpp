// The tick, in the order the saver runs it.
#include "engine/tick.hpp"

#include <cmath>

namespace stereo {

// Sets up the shared state a scene draws from, then hands control to that scene's routine. The
// surface size and the seed come first because the scene choice and the dot positions depend on
// them. The timer is armed before any drawing, so the five seconds include the drawing time.
Tick beginTick(SaverState& st, DrawingSurface& surface, Host& host, int forcedScene) {
  st.surfaceWidth = surface.scaleWidth();
  st.surfaceHeight = surface.scaleHeight();
  host.rearmTimer(5000);
  st.random.seed(host.randomSeed());  // reseedRandom
  Tick tick{st, surface, host};
  tick.periodDivisor = 6;
  st.tileDivisor = 6;
  // Drawn even when a scene is forced, so the same seed gives the same initial field either way.
  st.sceneNumber = int(std::floor(54 * tick.nextRandom() + 1));
  if (forcedScene >= 1 && forcedScene <= kSceneCount) st.sceneNumber = forcedScene;
  surface.setBackgroundColor(rgb(0, 0, 0));

  // The initial field: three draws per dot (colour, x, y), then the five further tile copies.
  for (int i = 1; i <= 800; ++i) {
    st.dotColor[i] = std::floor(7 * tick.nextRandom() + 9);
    st.dotX[i][1] = (tick.nextRandom() * st.surfaceWidth) / st.tileDivisor;
    st.dotY[i][1] = (tick.nextRandom() * st.surfaceHeight) / st.tileDivisor;
    st.dotSize[i] = 1;
    tick.yieldEvents();
  }
  for (int i = 1; i <= 800; ++i) {
    const int copies = st.tileDivisor - 1;
    for (int j = 1; j <= copies; ++j) {
      // On a width of 960, copy 3 lies 320 to the right of copy 1.
      st.dotX[i][j + 1] = st.dotX[i][1] + (st.surfaceWidth / st.tileDivisor) * j;
      st.dotY[i][j + 1] = st.dotY[i][1] + (st.surfaceHeight / st.tileDivisor) * j;
      tick.yieldEvents();
    }
  }
  surface.clear();
  return tick;
}

TickResult runTick(SaverState& st, DrawingSurface& surface, Host& host, int forcedScene) {
  Tick tick = beginTick(st, surface, host, forcedScene);
  sceneEntry(st.sceneNumber).routine(tick);
  return {st.sceneNumber};
}

}  // namespace stereo
