// A small built-in 5 x 7 bitmap font for labels on the renderer's pictures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/render/image.hpp"
#include "shell/surface/glyphs.hpp"

namespace stereo {

// Text in the shared glyph font; a cell is scale x scale pixels.

int textWidth(std::string_view text, int scale);
void drawText(Image& image, int x, int y, std::string_view text, int scale, std::uint32_t colour);

// Breaks text into lines no wider than width at scale: between words where it can, inside a word
// only where the word alone is wider than a line. Runs of spaces count as one.
std::vector<std::string> wrapText(std::string_view text, int width, int scale);

}  // namespace stereo
