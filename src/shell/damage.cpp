// A frame's changes on one output, in bands of rows.
#include "shell/damage.hpp"

#include <algorithm>

namespace stereo {

// Keeps one changed span per band of rows; reset inverts each span, so the first add takes over
// its clipped edges.
void DamageBands::reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  bands_.assign(std::size_t((height_ + kRow - 1) / kRow), Span{width_, 0});
  first_ = 1;
  last_ = 0;
}

void DamageBands::add(const PixelRect& r) {
  const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
  const int x1 = std::min(r.x1, width_), y1 = std::min(r.y1, height_);
  if (x0 >= x1 || y0 >= y1) return;
  // y1 is exclusive: y0 = 8, y1 = 16 touches band 1 only.
  const int b0 = y0 / kRow, b1 = (y1 - 1) / kRow;
  for (int b = b0; b <= b1; ++b) {
    Span& s = bands_[std::size_t(b)];
    s.x0 = std::min(s.x0, x0);
    s.x1 = std::max(s.x1, x1);
  }
  // Merging band 5 into the empty range 1 to 0 would give 1 to 5.
  if (empty()) {
    first_ = b0;
    last_ = b1;
  } else {
    first_ = std::min(first_, b0);
    last_ = std::max(last_, b1);
  }
}

}  // namespace stereo
