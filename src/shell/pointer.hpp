// The MouseMove rule: a jump between two successive pointer reports ends the saver.
#pragma once

#include "engine/saver_state.hpp"

namespace stereo {

// The squared jump, in the surface's current unit, that a move must exceed to end the saver.
inline constexpr double kMouseJumpLimit = 100000;

// A coordinate measured in unit `from`, expressed in unit `to`.
double convertUnit(double value, ScaleMode from, ScaleMode to, double twipsPerPixel);

// Applies the rule to a report at (x, y), given in `unit`. Returns true when the saver must end;
// otherwise records the report (with its unit) as the last one. A position recorded before a
// scene switched units is converted to the current unit first, so that the switch alone never
// reads as a jump; the limit itself stays in the current unit.
bool mouseMoveEnds(PointerState& pointer, float x, float y, ScaleMode unit, double twipsPerPixel);

// The same for a report at (x, y) in screen pixels over a picture of pixel scale `pixelScale`,
// taken in `unit` as that picture's surface has it: the jump counts in the picture's drawn pixels
// (on a screen drawn at scale 2 a flick must go twice as many screen pixels, the same distance
// as on a screen of half the density). A position recorded over a picture of another pixel scale
// is taken over to this one first, so that crossing from one monitor to another is no jump.
bool pixelMoveEnds(PointerState& pointer, double x, double y, ScaleMode unit, double twipsPerPixel,
                   int pixelScale = 1);

}  // namespace stereo
