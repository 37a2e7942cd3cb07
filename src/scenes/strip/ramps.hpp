// Ramp scenes 15 to 20 and 23: strip fields whose stretch is linear in the dot's height.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

void scene15(Tick& tick);
void scene16(Tick& tick);
void scene17(Tick& tick);
void scene18(Tick& tick);
void scene19(Tick& tick);
void scene20(Tick& tick);
void scene23(Tick& tick);

}  // namespace stereo
