// The renderer's command line.
#include "app/render_options.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/tick.hpp"

namespace stereo {

const char* const kRenderUsage =
    "usage: stereosaver-render --out FILE.png [--scene LIST] [--seed S] [--size WxH]\n"
    "                          [--ticks K] [--twips-per-pixel T] [--frames DIR [--fps F]]\n"
    "                          [--reveal DEPTH.png]\n"
    "       stereosaver-render --contact-sheet FILE.png [--seed S] [--size WxH]\n"
    "                          [--twips-per-pixel T] [--reveal DEPTH.png]\n"
    "       stereosaver-render --list\n"
    "\n"
    "Runs K ticks of the saver (default: one per scene listed, or 1) back to back,\n"
    "unpaced, on a WxH surface (default 1920x1080) and writes the picture left by the\n"
    "last tick to FILE.png.\n"
    "\n"
    "  --scene LIST         comma-separated scene numbers 1..54; tick k draws element k,\n"
    "                       the last element repeats; without it the drawn numbers are used\n"
    "  --seed S             tick k seeds the generator with (S + k - 1) mod 2^32 (default 1)\n"
    "  --size WxH           surface size in pixels, each 1..16384\n"
    "  --ticks K            number of ticks, 1..100000\n"
    "  --twips-per-pixel T  twips per pixel while the surface is in twips (default 15)\n"
    "  --frames DIR         also write DIR/frame00001.png, ...: the picture as the saver's\n"
    "                       window shows it after each 1/F s of its paced drawing time\n"
    "  --fps F              frames per second for --frames, 1..240 (default 30)\n"
    "  --reveal DEPTH.png   also write the depth seen in the last picture: how far to the\n"
    "                       right each pixel's pattern repeats, near light, far dark, no\n"
    "                       match red; one scale for every picture, 0.7 to 1.9 periods (a\n"
    "                       sixth of the width), shown by the scale bar\n"
    "  --contact-sheet FILE.png\n"
    "                       write every scene, one fresh tick each from seed S at WxH, as\n"
    "                       numbered thumbnails in one picture: nine across, each 320 pixels\n"
    "                       wide (or W if less) and of the surface's shape; with --reveal,\n"
    "                       DEPTH.png gets the same grid of depth maps, labelled with what\n"
    "                       each scene shows\n"
    "  --list               print every scene number and what it shows\n"
    "  --help               print this text\n";

namespace {

template <typename T>
bool parseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// An argument echoed in a refusal: quoted, on one line, at most 80 bytes of it.
std::string shown(std::string_view text) {
  // Appended, not "'" + ...: GCC 12 at -O3 warns of an overlapping copy there (-Werror=restrict).
  std::string quoted = "'";
  quoted += printable(text, 80);
  quoted += '\'';
  return quoted;
}

}  // namespace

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

std::string parseRenderOptions(const std::vector<std::string>& args, RenderOptions& o) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") o.help = true;
    if (a == "--list") o.list = true;
  }
  if (o.help || o.list) return {};
  bool fpsGiven = false, ticksGiven = false;
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string_view opt = args[a];
    if (a + 1 >= args.size()) return "option " + shown(opt) + " needs a value (see --help)";
    const std::string_view value = args[++a];
    if (opt == "--scene") {
      o.scenes.clear();
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = value.find(',', start);
        const std::string_view item = value.substr(start, comma - start);
        int n = 0;
        if (!parseNumber(item, n) || n < 1 || n > kSceneCount) {
          return "scene " + shown(item) + " is not a number from 1 to 54";
        }
        o.scenes.push_back(n);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    } else if (opt == "--seed") {
      if (!parseNumber(value, o.seed)) return "seed " + shown(value) + " is not 0..4294967295";
    } else if (opt == "--size") {
      const std::size_t x = value.find('x');
      if (x == std::string_view::npos || !parseNumber(value.substr(0, x), o.width) ||
          !parseNumber(value.substr(x + 1), o.height) || o.width < 1 || o.height < 1 ||
          o.width > 16384 || o.height > 16384) {
        return "size " + shown(value) + " is not WxH with each side 1..16384";
      }
    } else if (opt == "--ticks") {
      if (!parseNumber(value, o.ticks) || o.ticks < 1 || o.ticks > 100000) {
        return "ticks " + shown(value) + " is not a number from 1 to 100000";
      }
      ticksGiven = true;
    } else if (opt == "--twips-per-pixel") {
      if (!parseNumber(value, o.twipsPerPixel) || !(o.twipsPerPixel > 0) ||
          o.twipsPerPixel > 1440) {
        return "twips per pixel " + shown(value) + " is not a number above 0 up to 1440";
      }
    } else if (opt == "--out") {
      o.out = value;
    } else if (opt == "--frames") {
      if (value.empty()) return "frames folder is empty";
      o.framesDir = value;
    } else if (opt == "--fps") {
      if (!parseNumber(value, o.fps) || o.fps < 1 || o.fps > 240) {
        return "fps " + shown(value) + " is not a number from 1 to 240";
      }
      fpsGiven = true;
    } else if (opt == "--reveal") {
      if (value.empty()) return "reveal file name is empty";
      o.reveal = value;
    } else if (opt == "--contact-sheet") {
      if (value.empty()) return "contact sheet file name is empty";
      o.contactSheet = value;
    } else {
      return "unknown option " + shown(opt) + " (see --help)";
    }
  }
  if (!o.contactSheet.empty()) {
    const char* other = !o.out.empty()         ? "--out"
                        : !o.scenes.empty()    ? "--scene"
                        : ticksGiven           ? "--ticks"
                        : !o.framesDir.empty() ? "--frames"
                        : fpsGiven             ? "--fps"
                                               : nullptr;
    if (other) return std::string("--contact-sheet draws every scene once; it takes no ") + other;
    if (o.reveal == o.contactSheet) return "--reveal and --contact-sheet name the same file";
    return {};
  }
  // A list of scenes is a list of ticks: `--scene 43,1` draws scene 1 after scene 43.
  if (!ticksGiven) o.ticks = std::max<long>(1, long(o.scenes.size()));
  if (o.out.empty()) return "no output file given (--out FILE.png)";
  if (o.reveal == o.out) return "--reveal and --out name the same file";
  if (fpsGiven && o.framesDir.empty()) return "--fps needs --frames DIR";
  return {};
}

}  // namespace stereo
