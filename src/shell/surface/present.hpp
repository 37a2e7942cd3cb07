// Turning the surface's colour codes into a window's 32-bit pixels, one rectangle at a time.
#pragma once

#include <array>
#include <cstdint>

#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {

// Where a 32-bit window pixel keeps its channels, and the bits it sets always (alpha).
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
  std::uint32_t alwaysSet = 0;
  bool operator==(const PixelLayout&) const = default;
};

// Colour value red + 256 * green + 65536 * blue as a window pixel in `layout`.
inline std::uint32_t windowPixel(Colour c, const PixelLayout& layout) {
  const std::uint32_t v = std::uint32_t(c);
  return ((v & 0xffu) << layout.redShift) | (((v >> 8) & 0xffu) << layout.greenShift) |
         (((v >> 16) & 0xffu) << layout.blueShift) | layout.alwaysSet;
}

// The window pixel of each of a surface's 256 colour codes in one layout. It follows the
// surface's code table by itself: convertRect rebuilds it when the codes changed (a new side
// colour, a clear, another surface), which costs 256 conversions; otherwise it costs a compare.
class ColourLut {
 public:
  explicit ColourLut(PixelLayout layout = {}) : layout_(layout) {}

  const PixelLayout& layout() const { return layout_; }
  void sync(const FramebufferSurface& surface) {
    if (surface.colourCodes().stamp() != stamp_) rebuild(surface.colourCodes());
  }
  std::uint32_t operator[](std::uint8_t code) const { return pixels_[code]; }

 private:
  friend void convertRect(const FramebufferSurface&, PixelRect, void*, int, ColourLut&);
  friend void convertRectScaled(const FramebufferSurface&, PixelRect, void*, int, ColourLut&, int);
  void rebuild(const ColourCodes& codes);

  PixelLayout layout_;
  std::uint64_t stamp_ = 0;  // no table has stamp 0
  alignas(64) std::array<std::uint32_t, 256> pixels_{};
  // Byte b of the pixel of code k < 16 at 16 * b + k, for converting 16 palette codes at once.
  alignas(16) std::array<std::uint8_t, 64> paletteBytes_{};
};

// Writes the rectangle r of `surface` (clipped to it) into `dst`, dstPitch bytes per row, in the
// same coordinates, as 32-bit pixels in lut's layout.
void convertRect(const FramebufferSurface& surface, PixelRect r, void* dst, int dstPitch,
                 ColourLut& lut);

// The same, each pixel of the surface written as a scale x scale block: surface pixel (x, y) fills
// dst's pixels scale * x .. scale * x + scale - 1 of rows scale * y .. scale * y + scale - 1.
// Scale 1 is convertRect.
void convertRectScaled(const FramebufferSurface& surface, PixelRect r, void* dst, int dstPitch,
                       ColourLut& lut, int scale);

}  // namespace stereo
