// The tick: the one driver of the saver, and the table of its 54 scenes.
#pragma once

#include "engine/host.hpp"
#include "engine/saver_state.hpp"
#include "shell/surface/surface.hpp"

namespace stereo {

// What one tick works with. periodDivisor lives for the tick only.
struct Tick {
  SaverState& state;
  DrawingSurface& surface;
  Host& host;
  double periodDivisor = 6.0;

  void yieldEvents() { host.yieldEvents(); }
  double nextRandom() { return state.random.nextRandom(); }
};

using SceneRoutine = void (*)(Tick&);

inline constexpr int kSceneCount = 54;

struct SceneEntry {
  SceneRoutine routine;     // null only for numbers outside 1..54
  const char* description;  // what the viewer sees in depth
};

// The scene numbered n, 1..54.
const SceneEntry& sceneEntry(int n);

struct TickResult {
  int sceneNumber = 0;  // the scene this tick ran
};

// One tick, in the saver's order. forcedScene (1..54), when given, replaces the number drawn at
// step 6 after it was drawn, so the field is the one the tick would have built for that scene.
TickResult runTick(SaverState& state, DrawingSurface& surface, Host& host, int forcedScene = 0);
// The tick up to its scene: re-arm, reseed, the field and the clear; runTick then runs
// sceneEntry(state.sceneNumber) on what this returns. Apart so the scene's own time can be told.
Tick beginTick(SaverState& state, DrawingSurface& surface, Host& host, int forcedScene = 0);

}  // namespace stereo
