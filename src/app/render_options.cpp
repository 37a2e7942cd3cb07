// The renderer's command line.
#include "app/render_options.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/command_line.hpp"
#include "shell/printable.hpp"

namespace stereo {

// Turns the renderer's argument list into a filled RenderOptions or a one-line refusal, an empty
// string meaning that nothing is refused. readOptions matches the arguments against the table of
// known options and yields a list of uses; a loop then checks the values one by one and stores
// them. Rules between options wait until the loop is done, so the order on the command line does
// not matter to them. Ranges stated in the usage text are written again as numbers in the checks,
// so the two have to be changed together.
const char* const kRenderUsage =
    "usage: stereosaver-render --out FILE.png [--scene LIST] [--seed S] [--size WxH]\n"
    "                          [--ticks K] [--twips-per-pixel T] [--frames DIR [--fps F]]\n"
    "                          [--pixel-scale N] [--reveal DEPTH.png]\n"
    "       stereosaver-render --depth MAP.png --out FILE.png [--seed S] [--size WxH] ...\n"
    "       stereosaver-render --contact-sheet FILE.png [--seed S] [--size WxH]\n"
    "                          [--twips-per-pixel T] [--reveal DEPTH.png]\n"
    "       stereosaver-render --list | --help | --version\n"
    "\n"
    "Runs K ticks of the saver (default: one per scene listed, or 1) back to back,\n"
    "unpaced, on a WxH surface (default 1920x1080) and writes the picture left by the\n"
    "last tick to FILE.png. Every option also takes its value as --option=VALUE.\n"
    "\n"
    "  --scene LIST         comma-separated scene numbers 1..54, blanks beside them\n"
    "                       allowed; tick k draws element k, the last element repeats\n"
    "                       (the saver starts the list over instead); without it the\n"
    "                       drawn numbers are used\n"
    "  --seed S             tick k seeds the generator with (S + k - 1) mod 2^32 (default 1)\n"
    "  --size WxH           surface size in pixels, each 1..16384\n"
    "  --ticks K            number of ticks, 1..100000, at least one per scene listed\n"
    "  --twips-per-pixel T  twips per pixel while the surface is in twips, above 0 up to\n"
    "                       1440 (default 15)\n"
    "  --pixel-scale N      draw at W/N x H/N (rounded down) and write each pixel as an\n"
    "                       N x N block of the WxH picture, the rest black: what the saver\n"
    "                       shows at that pixel scale; 1..16 (default 1)\n"
    "  --frames DIR         also write DIR/frame00001.png, ...: the picture as the saver's\n"
    "                       window shows it after each 1/F s of its paced drawing time;\n"
    "                       DIR and its parents are made when missing\n"
    "  --fps F              frames per second for --frames, 1..240 (default 30)\n"
    "  --reveal DEPTH.png   also write the depth seen in the last picture: how far to the\n"
    "                       right each pixel's pattern repeats, near light, far dark, no\n"
    "                       match red; one scale for every scene, 0.7 to 1.9 periods (a\n"
    "                       sixth of the width), shown by the scale bar\n"
    "  --depth PATH         draw a depth map of one's own instead of a scene: PATH is a\n"
    "                       PNG (8 or 16 bits, grey or colour, whose luminance counts; at\n"
    "                       most 16384 on a side) or a folder of them, tick k drawing the\n"
    "                       k-th in name order as the saver does; scaled to WxH keeping\n"
    "                       its shape, the rest far; grey g (0 black, far, to 255 white,\n"
    "                       near) repeats 1 - 0.3 g / 255 periods on, and --reveal gives\n"
    "                       the map's greys back where the map has them (0.7 to 1\n"
    "                       period, white to black)\n"
    "  --contact-sheet FILE.png\n"
    "                       write every scene, one fresh tick each from seed S at WxH, as\n"
    "                       numbered thumbnails in one picture: nine across, each 320 pixels\n"
    "                       wide (or W if less) and of the surface's shape; with --reveal,\n"
    "                       DEPTH.png gets the same grid of depth maps, labelled with what\n"
    "                       each scene shows\n"
    "  --list               print every scene number and what it shows (no other option)\n"
    "  --help               print this text\n"
    "  --version            print the version\n"
    "\n"
    "Pictures are written as PNG only: a name with another extension (.jpg) is refused. A\n"
    "picture replaces an existing regular file (or the one a symbolic link names) only once\n"
    "it is complete; any other kind of file in its place is refused.\n";

namespace {

// The text beside a name says what value the option needs; --list, --help, -h and --version have
// none, and the loop in parseRenderOptions reads no value for them. A name added here also needs a
// branch in that loop: its chain has no final else, so the option would be accepted and its value
// dropped.
constexpr KnownOption kRenderOptions[] = {
    {"--scene", "a list of scene numbers"},
    {"--seed", "a seed"},
    {"--size", "a size, WxH"},
    {"--ticks", "a number of ticks"},
    {"--twips-per-pixel", "a number of twips"},
    {"--pixel-scale", "a pixel scale"},
    {"--out", "a file name"},
    {"--frames", "a folder"},
    {"--fps", "a number of frames per second"},
    {"--reveal", "a file name"},
    {"--contact-sheet", "a file name"},
    {"--depth", "a depth map or a folder of them"},
    {"--list"},
    {"--help", {}, true},
    {"-h", {}, true},
    {"--version", {}, true},
};
// A picture's file name, refused when empty or when its extension is another than .png (any
// case): pictures are written as PNG only. A name without an extension is taken as it is.
std::string checkPictureName(std::string_view name, const char* what) {
  // An empty string in o.out, o.reveal or o.contactSheet means "not given", so an empty name let
  // through here would pass for an absent option.
  if (name.empty()) return std::string(what) + " name is empty";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name. Cutting
  // the folders off first stops their dots from counting: "v1.2/pic" has the base "pic" and no
  // extension.
  const std::string_view base = name.substr(name.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  // A leading dot belongs to the name and starts no extension, so ".jpg" passes while "a.jpg" is
  // refused. "pic." gets past this line with an empty extension and is refused below.
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(base.substr(dot + 1));
  // Lowers ASCII letters by hand, whatever the locale: "PNG" and "Png" both become "png", and
  // other bytes stay as they are.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (extension == "png") return {};
  return std::string(what) + " " + quoted(name) +
         " does not end in .png: pictures are written as PNG only";
}

// Reads the whole text as one number of type T, decimal for the integer types. from_chars skips no
// blanks and takes no plus sign, so " 5" and "+5" fail. Ranges narrower than T are left to the
// caller.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // ptr stops at the first character that is not part of the number: for "12x" it points at the x,
  // and the text is refused. A number too large for T, such as 4294967296 for the 32-bit seed,
  // sets ec and leaves value unchanged.
  return ec == std::errc() && ptr == end;
}

}  // namespace

// Values go into o as they are parsed, so after a refusal o may be half changed: "--size
// 800x99999" leaves both numbers in it. The result has to be tested before o is used. Past the
// loop there are three ways to succeed: --list, --contact-sheet, or a plain run, which needs
// --out.
std::string parseRenderOptions(const std::vector<std::string>& args, RenderOptions& o) {
  std::vector<OptionUse> uses;
  if (std::string refusal = readOptions(args, kRenderOptions, false, uses); !refusal.empty())
    return refusal;
  // These record that an option was given, which its stored value cannot show: "--fps 30" and
  // "--ticks 1" store just what the defaults are.
  bool fpsGiven = false, ticksGiven = false;
  std::string_view besidesList;  // an option given with --list, which takes none
  for (const OptionUse& use : uses) {
    const std::string_view opt = use.option->name, value = use.value;
    if (opt == "--help" || opt == "-h") {
      o.help = true;
      // Returning here skips the checks after the loop, so --help and --version need no --out.
      return {};
    } else if (opt == "--version") {
      o.version = true;
      return {};
    } else if (opt == "--list") {
      o.list = true;
      // Jumps over the line that fills besidesList, so that --list is not counted as an option
      // beside itself.
      continue;
    }
    if (besidesList.empty()) besidesList = use.option->name;
    if (opt == "--scene") {
      if (std::string refusal = parseSceneList(value, o.scenes); !refusal.empty()) return refusal;
    } else if (opt == "--seed") {
      if (!parseNumber(value, o.seed)) return "seed " + quoted(value) + " is not 0..4294967295";
    } else if (opt == "--size") {
      const std::size_t x = value.find_first_of("xX");
      // The npos test must come first: for "500" both substr calls would give the whole text,
      // since npos + 1 is 0, and the size would be read as 500x500. "1920x" leaves an empty height
      // and "800x600x2" leaves "600x2", and parseNumber refuses both.
      if (x == std::string_view::npos || !parseNumber(value.substr(0, x), o.width) ||
          !parseNumber(value.substr(x + 1), o.height) || o.width < 1 || o.height < 1 ||
          o.width > 16384 || o.height > 16384) {
        return "size " + quoted(value) + " is not WxH with each side 1..16384";
      }
    } else if (opt == "--ticks") {
      if (!parseNumber(value, o.ticks) || o.ticks < 1 || o.ticks > 100000) {
        return "ticks " + quoted(value) + " is not a number from 1 to 100000";
      }
      ticksGiven = true;
    } else if (opt == "--twips-per-pixel") {
      // Written as !(x > 0) and not as x <= 0 because from_chars also reads "nan" into a double:
      // comparisons with NaN are false, so x <= 0 would let it through. "inf" is stopped by the
      // upper bound.
      if (!parseNumber(value, o.twipsPerPixel) || !(o.twipsPerPixel > 0) ||
          o.twipsPerPixel > 1440) {
        return "twips per pixel " + quoted(value) + " is not a number above 0 up to 1440";
      }
    } else if (opt == "--pixel-scale") {
      if (!parseNumber(value, o.pixelScale) || o.pixelScale < 1 || o.pixelScale > 16) {
        return "pixel scale " + quoted(value) + " is not a number from 1 to 16";
      }
    } else if (opt == "--out") {
      if (std::string refusal = checkPictureName(value, "output file"); !refusal.empty())
        return refusal;
      o.out = value;
    } else if (opt == "--frames") {
      if (value.empty()) return "frames folder is empty";
      o.framesDir = value;
    } else if (opt == "--fps") {
      if (!parseNumber(value, o.fps) || o.fps < 1 || o.fps > 240) {
        return "fps " + quoted(value) + " is not a number from 1 to 240";
      }
      fpsGiven = true;
    } else if (opt == "--reveal") {
      if (std::string refusal = checkPictureName(value, "reveal file"); !refusal.empty())
        return refusal;
      o.reveal = value;
    } else if (opt == "--depth") {
      if (value.empty()) return "depth map file name is empty";
      o.depth = value;
    } else if (opt == "--contact-sheet") {
      if (std::string refusal = checkPictureName(value, "contact sheet file"); !refusal.empty())
        return refusal;
      o.contactSheet = value;
    }
  }
  // Tested after the loop because the other option may stand on either side: "--seed 3 --list" and
  // "--list --seed 3" are both refused with --seed named.
  if (o.list) {
    if (!besidesList.empty())
      return "--list prints every scene; it takes no " + std::string(besidesList);
    return {};
  }
  if (!o.contactSheet.empty()) {
    // Picks the first conflict in this fixed order, not in command-line order. --seed, --size,
    // --twips-per-pixel and --reveal are left out because they apply to a contact sheet too. The
    // pixel scale is judged by its value, so "--pixel-scale 1" is accepted.
    const char* other = !o.out.empty()         ? "--out"
                        : !o.scenes.empty()    ? "--scene"
                        : ticksGiven           ? "--ticks"
                        : !o.framesDir.empty() ? "--frames"
                        : fpsGiven             ? "--fps"
                        : o.pixelScale != 1    ? "--pixel-scale"
                        : !o.depth.empty()     ? "--depth"
                                               : nullptr;
    if (other) return std::string("--contact-sheet draws every scene once; it takes no ") + other;
    // contactSheet is not empty in this block, so a --reveal that was not given cannot match it.
    if (o.reveal == o.contactSheet) return "--reveal and --contact-sheet name the same file";
    return {};
  }
  // A list of scenes is a list of ticks: `--scene 43,1` draws scene 1 after scene 43.
  if (!ticksGiven) o.ticks = std::max<long>(1, long(o.scenes.size()));
  // Can be true only when --ticks was given: "--scene 43,1 --ticks 1" has 1 < 2 and is refused, as
  // scene 1 would never be drawn. More ticks than scenes are fine, since the last scene repeats.
  if (o.ticks < long(o.scenes.size())) {
    return "--ticks " + std::to_string(o.ticks) + " draws only the first " +
           std::to_string(o.ticks) + " of the " + std::to_string(o.scenes.size()) +
           " scenes listed";
  }
  if (!o.depth.empty() && !o.scenes.empty())
    return "--depth draws depth maps instead of scenes; it takes no --scene";
  // Has to precede the comparison with --reveal: with neither given, both strings are empty and
  // would count as the same file.
  if (o.out.empty()) return "no output file given (--out FILE.png)";
  if (o.reveal == o.out) return "--reveal and --out name the same file";
  if (fpsGiven && o.framesDir.empty()) return "--fps needs --frames DIR";
  // Integer division, as for the drawn size: 10 / 16 is 0, so "--size 10x10 --pixel-scale 16" is
  // refused, while 1920 / 16 gives 120. pixelScale is at least 1 by now, so nothing is divided by
  // zero.
  if (o.width / o.pixelScale < 1 || o.height / o.pixelScale < 1) {
    return "size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
           " is less than a pixel at pixel scale " + std::to_string(o.pixelScale);
  }
  return {};
}

}  // namespace stereo
