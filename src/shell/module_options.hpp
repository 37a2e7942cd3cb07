// What the module is asked to do: which window it draws into, how its pictures are laid out,
// whether it shows its frame rate, which scenes it draws. The module's command line fills it in
// and the X11 module window follows it, so it lies below both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/layout.hpp"

namespace stereo {

enum class ModuleTarget {
  trial,    // a window of its own, for trying the module out
  foreign,  // a window someone else made: windowId
  root,     // the screen's root window
};

// X11 geometry, [=][WxH][{+-}X{+-}Y]: the size and place asked for the trial window.
struct WindowGeometry {
  int width = 0, height = 0;  // 0 when no size is given
  bool hasPosition = false;
  // The distance from the left (or, when xFromRight, the right) edge of the screen to the same
  // edge of the window; "-0" is flush right, which is why the sign is kept apart.
  int x = 0, y = 0;
  bool xFromRight = false, yFromBottom = false;
};

struct ModuleOptions {
  ModuleTarget target = ModuleTarget::trial;
  std::uint32_t windowId = 0;  // foreign only
  bool fps = false;
  std::vector<int> scenes;  // tick k draws element k, starting over after the last; empty: all
  std::string depth;        // set: depth maps from this PNG or folder instead of the scenes
  LayoutOptions layout;     // 0 and 0: one picture per monitor, each monitor's own size
  std::uint32_t seed = 0;   // 0: every tick seeded from the clock
  bool seedGiven = false;
  WindowGeometry geometry;  // trial only
  bool help = false;
  bool version = false;
};

}  // namespace stereo
