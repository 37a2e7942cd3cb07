// Printing for the recording surface's operations, so failed stream comparisons read well.
#include "test_support.hpp"

namespace stereo::testing {

std::ostream& operator<<(std::ostream& os, const Op& op) {
  // Indexed by Op::Kind, so the names must stay in the enumerators' order; a kind added there
  // without a name here would read past the end.
  static const char* names[] = {"plot",       "line",  "box",   "pen",  "clear",
                                "background", "scale", "yield", "rearm"};
  os << names[op.kind];
  switch (op.kind) {
    case Op::plot:
      return os << "(" << op.x1 << ", " << op.y1 << ") colour " << op.colour;
    case Op::line:
    case Op::box:
      return os << "(" << op.x1 << ", " << op.y1 << ")-(" << op.x2 << ", " << op.y2 << ") colour "
                << op.colour;
    case Op::pen:
    case Op::scale:
    case Op::rearm:
      return os << " " << op.value;
    // Clear, background and yield print as the bare name, so two backgrounds differing only in
    // colour look alike.
    default:
      return os;
  }
}

}  // namespace stereo::testing
