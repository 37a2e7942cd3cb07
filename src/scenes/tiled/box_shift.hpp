// Box-shift scenes 1 to 9: regions of the tiled field erased and redrawn displaced sideways.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

void scene1(Tick& tick);
void scene2(Tick& tick);
void scene3(Tick& tick);
void scene4(Tick& tick);
void scene5(Tick& tick);
void scene6(Tick& tick);
void scene7(Tick& tick);
void scene8(Tick& tick);
void scene9(Tick& tick);

}  // namespace stereo
