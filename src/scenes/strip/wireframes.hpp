// Wireframe scenes 21 and 22: seven stereo copies of a cube or a pyramid over a flat field.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

void scene21(Tick& tick);
void scene22(Tick& tick);

}  // namespace stereo
