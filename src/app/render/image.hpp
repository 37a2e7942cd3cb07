// A picture in memory for the renderer's own compositions: contact sheets and depth reveals.
#pragma once

#include <cstdint>
#include <vector>

namespace stereo {

// Colour values as the surface stores them: red + 256 * green + 65536 * blue.
constexpr std::uint32_t packRgb(int r, int g, int b) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}
constexpr int redOf(std::uint32_t c) {
  return int(c & 0xff);
}
constexpr int greenOf(std::uint32_t c) {
  return int((c >> 8) & 0xff);
}
constexpr int blueOf(std::uint32_t c) {
  return int((c >> 16) & 0xff);
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // row by row from the top

  Image() = default;
  Image(int w, int h, std::uint32_t fill = 0)
      : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
  std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + x]; }

  // Fills [x0, x1) x [y0, y1), clipped to the picture.
  void fillRect(int x0, int y0, int x1, int y1, std::uint32_t colour);
  // Copies src with its top-left corner at (x, y), clipped to the picture.
  void paste(const Image& src, int x, int y);
};

}  // namespace stereo
