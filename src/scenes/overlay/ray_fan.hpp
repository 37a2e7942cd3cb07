// Scenes 41, 42, 53 and 54: strip fields in twips, finished with four fans of dotted slanted lines
// that stay on the picture, which then stands for ten seconds.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

// The guide dots, then four passes of ten parallel dotted lines, one dot every 60 units down,
// in the colours 11 to 14; then Timer1 is re-armed to 10000 ms. Expects the surface in twips.
void rayFan(Tick& tick);

void scene41(Tick& tick);
void scene42(Tick& tick);
void scene53(Tick& tick);
void scene54(Tick& tick);

}  // namespace stereo
