// Turning the surface's colour values into a window's pixel format, one rectangle at a time.
#pragma once

#include <cstdint>

#include "shell/framebuffer_surface.hpp"

namespace stereo {

// Where a 32-bit window pixel keeps its channels, and the bits it sets always (alpha).
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
  std::uint32_t alwaysSet = 0;
};

// Writes the rectangle r of `src` (colour values red + 256 * green + 65536 * blue, srcPitch
// values per row) into `dst` (dstPitch bytes per row, same coordinates) in the given layout.
void convertRect(const std::uint32_t* src, int srcPitch, void* dst, int dstPitch, PixelRect r,
                 const PixelLayout& layout);

}  // namespace stereo
