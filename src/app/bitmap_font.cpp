// The label font on the renderer's pictures.
#include "app/bitmap_font.hpp"

namespace stereo {

// Measures and draws one-line labels, each set glyph cell becoming a filled scale x scale square.
int textWidth(std::string_view text, int scale) {
  // The formula below would give -scale for empty text.
  if (text.empty()) return 0;
  return (int(text.size()) * kGlyphAdvance - 1) * scale;
}

void drawText(Image& image, int x, int y, std::string_view text, int scale, std::uint32_t colour) {
  for (char ch : text) {
    forEachGlyphCell(ch, [&](int col, int row) {
      image.fillRect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale,
                     colour);
    });
    // The same step textWidth counts, so measured and drawn widths agree.
    x += kGlyphAdvance * scale;
  }
}

}  // namespace stereo
