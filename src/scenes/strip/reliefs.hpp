// Relief scenes 24 to 31: strip fields whose stretch follows a sine or cosine of the height.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

void scene24(Tick& tick);
void scene25(Tick& tick);
void scene26(Tick& tick);
void scene27(Tick& tick);
void scene28(Tick& tick);
void scene29(Tick& tick);
void scene30(Tick& tick);
void scene31(Tick& tick);

}  // namespace stereo
