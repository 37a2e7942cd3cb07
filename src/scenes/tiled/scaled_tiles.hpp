// Scaled-tile scenes 32 to 40: the dot pattern squeezed or stretched sideways in parts of the
// screen, so that there it repeats at another distance and stands at another depth.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

// Six horizontal bands whose repeat period follows a cosine down the screen.
void scene32(Tick& tick);
void scene33(Tick& tick);
void scene34(Tick& tick);
void scene35(Tick& tick);
void scene36(Tick& tick);
void scene37(Tick& tick);
// Scenes 38 and 39 are the same scene.
void scene38(Tick& tick);
void scene40(Tick& tick);

}  // namespace stereo
