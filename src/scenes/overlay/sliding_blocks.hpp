// Scenes 43 to 45: strip fields in pixels, finished with white blocks that slide down ten slanted
// lanes and leave the stereogram as they found it.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

// The guide dots, then three passes of ten 6 x 6 blocks stepping two pixels down per row, the
// pixels under each block saved in blockCopy and put back once the row has been shown; then
// Timer1 is re-armed to 1000 ms. Expects the surface in pixels.
void slidingBlocks(Tick& tick);

void scene43(Tick& tick);
void scene44(Tick& tick);
void scene45(Tick& tick);

}  // namespace stereo
