// A small built-in 5 x 7 bitmap font for labels on the renderer's pictures.
#pragma once

#include <string_view>

#include "app/image.hpp"

namespace stereo {

// Each glyph is 5 x 7 cells followed by one blank column; a cell is scale x scale pixels. Digits,
// upper-case letters, space, '.', '-', '/' and ':' are drawn; anything else is left blank.
inline constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

int textWidth(std::string_view text, int scale);
void drawText(Image& image, int x, int y, std::string_view text, int scale, std::uint32_t colour);

}  // namespace stereo
