// Scenes 46 to 52: stereogram fields in pixels, finished with white discs or squares that fall
// down ten slanted lanes in pulsing sizes and leave the picture exactly as they found it.
#pragma once

#include "engine/tick.hpp"

namespace stereo {

// The guide dots, a copy of the whole surface in screenCopy, then two passes of ten blobs per
// row, five pixels apart, each row shown in white and put back from the copy; then Timer1 is
// re-armed to 1000 ms. Expect the surface in pixels. fallingSquares reads the surface size again
// before it copies the surface.
void fallingDiscs(Tick& tick);
void fallingSquares(Tick& tick);

void scene46(Tick& tick);
void scene47(Tick& tick);
void scene48(Tick& tick);
void scene49(Tick& tick);
void scene50(Tick& tick);
void scene51(Tick& tick);
void scene52(Tick& tick);

}  // namespace stereo
