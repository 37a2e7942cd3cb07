// A picture in memory: filling and pasting, clipped.
#include "app/render/image.hpp"

#include <algorithm>

namespace stereo {

// Both operations cut their rectangle to the picture first, so the loops can index pixels without
// bounds checks.
void Image::fillRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  // Empty, reversed or wholly outside rectangles stop here, before at() is given a position beyond
  // the pixels.
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    std::fill(&at(x0, y), &at(x0, y) + (x1 - x0), colour);
  }
}

void Image::paste(const Image& src, int x, int y) {
  // With x = -3 copying starts at source column 3, which lands on column 0.
  const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
  const int sx1 = std::min(src.width, width - x), sy1 = std::min(src.height, height - y);
  for (int sy = sy0; sy < sy1; ++sy) {
    for (int sx = sx0; sx < sx1; ++sx)
      at(x + sx, y + sy) = src.at(sx, sy);
  }
}

}  // namespace stereo
