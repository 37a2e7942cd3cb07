// The drawing surface every scene draws on: units, pen, palette, read-back.
#pragma once

#include <cstdint>

namespace stereo {

// A colour value: red + 256 * (green + 256 * blue); 0 is black.
using Colour = std::int32_t;

// What readPixel gives for a point that lies on no pixel.
inline constexpr Colour kOutside = -1;

enum class ScaleMode { twips, pixels };

inline constexpr Colour rgb(int red, int green, int blue) {
  return red + 256 * (green + 256 * blue);
}

// The standard 16-colour palette; indices outside 0..15 give black.
inline constexpr Colour palette16(int index) {
  constexpr Colour table[16] = {
      rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
      rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
      rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
      rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255),
  };
  return index >= 0 && index < 16 ? table[index] : 0;
}

// Immediate-mode canvas. Coordinates are in the current unit (twips or pixels), origin top-left,
// y downwards; anything outside the surface is clipped silently. The pen width is in pixels
// whatever the unit.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;

  virtual double scaleWidth() const = 0;
  virtual double scaleHeight() const = 0;
  virtual void setScaleMode(ScaleMode mode) = 0;
  virtual void setPenWidth(int width) = 0;
  virtual void setBackgroundColor(Colour colour) = 0;
  virtual void clear() = 0;
  virtual void plot(float x, float y, Colour colour) = 0;
  virtual void drawLine(float x1, float y1, float x2, float y2, Colour colour) = 0;
  virtual void fillBox(float x1, float y1, float x2, float y2, Colour colour) = 0;
  virtual Colour readPixel(float x, float y) const = 0;
  // What readPixel gives at (x0 + i, y) for i = 0 .. n - 1, read in that order, into out: the
  // scenes that copy the whole surface read it a row at a time, with one call instead of one a
  // pixel.
  virtual void readRow(long x0, long y, int n, Colour* out) const {
    for (int i = 0; i < n; ++i)
      out[i] = readPixel(float(x0 + i), float(y));
  }
};

}  // namespace stereo
