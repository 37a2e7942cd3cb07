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

// The same for a report at (x, y) in pixels, taken in `unit` as a surface in that unit has it.
bool pixelMoveEnds(PointerState& pointer, double x, double y, ScaleMode unit, double twipsPerPixel);

}  // namespace stereo
