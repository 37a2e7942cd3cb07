// A small built-in 5 x 7 bitmap font for labels on the renderer's pictures.
#pragma once

#include <string_view>

#include "app/image.hpp"
#include "shell/glyphs.hpp"

namespace stereo {

// Text in the shared glyph font; a cell is scale x scale pixels.

int textWidth(std::string_view text, int scale);
void drawText(Image& image, int x, int y, std::string_view text, int scale, std::uint32_t colour);

}  // namespace stereo
