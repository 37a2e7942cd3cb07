// The label font on the renderer's pictures.
#include "app/render/bitmap_font.hpp"

#include <algorithm>

namespace stereo {

int textWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  return (int(text.size()) * kGlyphAdvance - 1) * scale;
}

void drawText(Image& image, int x, int y, std::string_view text, int scale, std::uint32_t colour) {
  for (char ch : text) {
    forEachGlyphCell(ch, [&](int col, int row) {
      image.fillRect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale,
                     colour);
    });
    x += kGlyphAdvance * scale;
  }
}

std::vector<std::string> wrapText(std::string_view text, int width, int scale) {
  // Every glyph has the same advance, so a line holds a fixed number of characters.
  const std::size_t perLine = std::size_t(std::max(1, (width / scale + 1) / kGlyphAdvance));
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() <= perLine) {
      line += ' ';
      line += word;
    } else {
      if (!line.empty()) lines.push_back(line);
      // A word longer than a line fills whole lines; its rest starts the next one.
      while (word.size() > perLine) {
        lines.emplace_back(word.substr(0, perLine));
        word.remove_prefix(perLine);
      }
      line = word;
    }
    at = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace stereo
