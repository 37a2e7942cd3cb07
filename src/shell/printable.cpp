// Control characters made visible in one-line messages.
#include "shell/printable.hpp"

namespace stereo {

std::string printable(std::string_view text, std::size_t limit) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (k == limit) return out + "...";
    const auto c = static_cast<unsigned char>(text[k]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      const char* hex = "0123456789abcdef";
      out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string quoted(std::string_view text) {
  // Appended, not "'" + ...: GCC 12 at -O3 warns of an overlapping copy there (-Werror=restrict).
  std::string out = "'";
  out += printable(text, 80);
  out += '\'';
  return out;
}

}  // namespace stereo
