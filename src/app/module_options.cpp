// The module's command line.
#include "app/module_options.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "app/command_line.hpp"
#include "shell/printable.hpp"

namespace stereo {

// Turns the module's argument list and the value of XSCREENSAVER_WINDOW into a ModuleOptions, or
// into a one-line refusal. readOptions first matches the arguments against the option table, then
// a loop handles the uses one by one, and the target window is chosen only after that loop, since
// it depends on which options occurred and on the environment together. The window id and geometry
// parsers write their result only on success. The options object has no such guarantee: a refusal
// can leave it partly filled, so its contents count only when the returned string is empty.
const char* const kModuleUsage =
    "usage: stereosaver-module [--root | --window | --window-id ID] [--geometry G]\n"
    "                          [--period-mm MM] [--dpi N] [--pixel-scale N|auto]\n"
    "                          [--scene LIST] [--seed S] [--depth PATH] [--fps]\n"
    "       stereosaver-module --help | --version\n"
    "\n"
    "Draws the saver's stereograms into a window it is given, as a screen saver host such as\n"
    "XScreenSaver or xsecurelock runs it: the window named by XSCREENSAVER_WINDOW, by\n"
    "--window-id, or the root window with --root. Given none of these, or --window, it opens a\n"
    "window of its own for trying it out (q or Escape closes it). It ends on SIGTERM and when its\n"
    "window is destroyed; SIGUSR1 begins fresh pictures. Options may be written with one dash or\n"
    "two, a value also as --option=VALUE.\n"
    "\n"
    "  --root          draw on the root window (the host's window when XSCREENSAVER_WINDOW is\n"
    "                  set)\n"
    "  --window        draw in a window of its own, also when XSCREENSAVER_WINDOW is set; the\n"
    "                  last of --root and --window counts\n"
    "  --window-id ID  draw into the window ID, decimal or 0x-hexadecimal\n"
    "  --geometry G    size and place of a window of its own: WxH, WxH+X+Y or +X+Y, X11 style\n"
    "                  (-X and -Y measure from the right and bottom edges)\n"
    "  --period-mm MM  cut each monitor into the fewest equal pictures whose pattern repeats\n"
    "                  within MM millimetres, 10 to 1000 (at most the eyes' separation, about\n"
    "                  60, to fuse them by looking through the screen), but none narrower or\n"
    "                  shorter than 300 pixels; 0, the default: one picture per monitor\n"
    "  --dpi N         pixels per inch of every monitor, 20 to 1000, for --period-mm and the\n"
    "                  pixel scale; 0, the default: each monitor's own size where it is\n"
    "                  plausible, else 96\n"
    "  --pixel-scale N|auto\n"
    "                  draw each picture at 1/N of its size, each of its pixels an N x N\n"
    "                  block, so that dots stay visible on dense screens; 1 to 16, or auto,\n"
    "                  the default: Xft.dpi / 96 where it is above 1, else what makes a pixel\n"
    "                  about 0.28 mm on a monitor whose size is plausible, else 1\n"
    "  --scene LIST    scene numbers 1..54 separated by commas, blanks beside them allowed\n"
    "                  (\"3, 15\"); tick k draws element k and after the last element the list\n"
    "                  starts over (the renderer repeats the last one instead); without it\n"
    "                  every scene, at random\n"
    "  --seed S        the same pictures every run: tick k of picture p is seeded with\n"
    "                  S + 1000 p + k - 1, as stereosaver-render --seed draws tick k from S;\n"
    "                  0, the default, seeds every tick from the clock (STEREOSAVER_SEED=S\n"
    "                  in the environment does the same)\n"
    "  --depth PATH    show depth maps of one's own instead of the scenes, one a tick: a\n"
    "                  PNG (grey or colour, light near, dark far, at most 16384 on a side) or\n"
    "                  a folder of them in name order; a file that cannot be read is left\n"
    "                  out with one line on stderr, and with none left the scenes are drawn\n"
    "  --fps           show frames per second and CPU load in the bottom-left corner\n"
    "  --delay N       accepted, as hosts pass it, and ignored: a picture is drawn at its own\n"
    "                  pace, dot by dot, which a delay between frames would change\n"
    "  --install       accepted and ignored: the module draws in its window's own visual and\n"
    "  --visual V      colours, whatever a host asks for\n"
    "  --help          print this text\n"
    "  --version       print the version\n";

namespace {

// The names are compared again as strings in parseModuleOptions. An entry added here without a
// branch there is accepted and has no effect, which is how --install and --visual work. The phrase
// beside a name belongs to an option that takes a value.
constexpr KnownOption kModuleOptions[] = {
    {"--root"},
    {"--window"},
    {"--window-id", "a window id"},
    {"--geometry", "a geometry"},
    {"--period-mm", "a number of millimetres"},
    {"--dpi", "a number of dots per inch"},
    {"--pixel-scale", "a pixel scale"},
    {"--seed", "a seed"},
    {"--fps"},
    {"--scene", "a list of scene numbers"},
    {"--delay", "a number of microseconds"},
    {"--depth", "a depth map or a folder of them"},
    {"--install"},
    {"--visual", "a visual"},
    {"--help", {}, true},
    {"-h", {}, true},
    {"--version", {}, true},
};
// A whole number 0..limit at the front of `text`, which it leaves after the digits. False when
// there are no digits or the number is out of range.
bool takeNumber(std::string_view& text, int limit, int& value) {
  // std::from_chars would take a minus sign for an int, so the first character must be a digit;
  // signs are left to the caller, for which they carry meaning.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // A number too big for int fails in from_chars, one that fits but exceeds the limit fails here.
  // In the second case value has already been overwritten, so callers pass a variable they can
  // discard.
  if (ec != std::errc() || value > limit) return false;
  // From "800x600" this takes 800 and leaves "x600" for the caller to go on with.
  text.remove_prefix(std::size_t(ptr - text.data()));
  return true;
}

}  // namespace

bool parseWindowId(const std::string& text, std::uint32_t& id) {
  std::string_view digits = text;
  int base = 10;
  // The prefix counts only with something behind it: "0x1A" is read as 1A in base 16, giving 26,
  // while a bare "0x" stays decimal and fails below because parsing stops at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return false;
  const char* end = digits.data() + digits.size();
  std::uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
  // Refuses trailing characters ("12ab" stops at the a), numbers beyond 32 bits, and zero.
  if (ec != std::errc() || ptr != end || value == 0) return false;
  // Written only now, so a refused text leaves the caller's id as it was.
  id = value;
  return true;
}

bool parseGeometry(const std::string& textIn, WindowGeometry& geometry) {
  constexpr int kLimit = 32767;  // X's window sizes and positions are 16-bit
  std::string_view text = textIn;
  if (!text.empty() && text[0] == '=') text.remove_prefix(1);
  // Filled in step by step and copied out at the very end, which keeps the caller's geometry
  // untouched when a later part is refused.
  WindowGeometry g;
  // A text that begins with a sign has no size and goes straight to the position.
  if (!text.empty() && text[0] != '+' && text[0] != '-') {
    if (!takeNumber(text, kLimit, g.width) || text.empty() || (text[0] != 'x' && text[0] != 'X'))
      return false;
    text.remove_prefix(1);
    // takeNumber lets zero through because offsets may be zero, so a zero size such as "0x600" has
    // to be refused separately.
    if (!takeNumber(text, kLimit, g.height) || g.width == 0 || g.height == 0) return false;
  }
  if (!text.empty()) {
    g.hasPosition = true;
    // Two passes, x and then y, so a lone "+10" fails in the second. The sign is kept in its own
    // flag because an int cannot tell -0 from +0: "-0+20" gives x = 0 measured from the right edge
    // and y = 20 from the top.
    for (auto [offset, fromEnd] : {std::pair{&g.x, &g.xFromRight}, {&g.y, &g.yFromBottom}}) {
      if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
      *fromEnd = text[0] == '-';
      text.remove_prefix(1);
      if (!takeNumber(text, kLimit, *offset)) return false;
    }
    // A third offset, as in "+1+2+3", is still in text here and is refused.
    if (!text.empty()) return false;
  }
  // Reached with neither part when the text was empty or only "=".
  if (g.width == 0 && !g.hasPosition) return false;
  geometry = g;
  return true;
}

std::string parseModuleOptions(const std::vector<std::string>& args, const char* envWindow,
                               ModuleOptions& o) {
  std::vector<OptionUse> uses;
  // The X conventions write options with one dash; both are taken.
  if (std::string refusal = readOptions(args, kModuleOptions, true, uses); !refusal.empty())
    return refusal;
  // The last of --root and --window: 0 neither, 1 root, 2 a window of its own.
  int place = 0;
  // Kept apart from o.windowId, which the environment can fill too, so that the choice of target
  // knows the id came from the command line.
  bool idGiven = false;
  for (const OptionUse& use : uses) {
    const std::string_view opt = use.option->name;
    // Returns before the environment is looked at, so help and version work even when
    // XSCREENSAVER_WINDOW is malformed; o.target is not set on this path.
    if (opt == "--help" || opt == "-h") {
      o.help = true;
      return {};
    } else if (opt == "--version") {
      o.version = true;
      return {};
    } else if (opt == "--root") {
      place = 1;
    } else if (opt == "--window") {
      place = 2;
    } else if (opt == "--fps") {
      o.fps = true;
    } else if (opt == "--window-id") {
      if (!parseWindowId(std::string(use.value), o.windowId))
        return "window id " + quoted(use.value) +
               " is not a decimal or 0x-hexadecimal number above 0";
      idGiven = true;
    } else if (opt == "--geometry") {
      if (!parseGeometry(std::string(use.value), o.geometry))
        return "geometry " + quoted(use.value) +
               " is not WxH, WxH+X+Y or +X+Y (sizes 1 to 32767, offsets up to 32767)";
    } else if (opt == "--period-mm") {
      if (std::string refusal = parsePeriodMm(use.value, o.layout.periodMm); !refusal.empty())
        return refusal;
    } else if (opt == "--dpi") {
      if (std::string refusal = parseDpi(use.value, o.layout.dpi); !refusal.empty()) return refusal;
    } else if (opt == "--pixel-scale") {
      if (std::string refusal = parsePixelScale(use.value, o.layout.pixelScale); !refusal.empty())
        return refusal;
    } else if (opt == "--seed") {
      if (std::string refusal = parseSeed(use.value, o.seed); !refusal.empty()) return refusal;
      // Zero is also the default seed, so the value alone could not show that --seed was given.
      o.seedGiven = true;
    } else if (opt == "--delay") {
      // Ignored, but a host's or user's typo is still worth a word.
      std::string_view digits = use.value;
      int delay = 0;
      // The number is parsed only to be checked and then dropped. "16ms" leaves "ms" behind and is
      // refused.
      if (!takeNumber(digits, 1'000'000'000, delay) || !digits.empty())
        return "delay " + quoted(use.value) + " is not a whole number of microseconds";
    } else if (opt == "--depth") {
      // The settings dialog passes an empty chooser as no argument at all; an empty value
      // typed by hand is one too.
      o.depth = use.value;
    } else if (opt == "--scene") {
      if (std::string refusal = parseSceneList(use.value, o.scenes); !refusal.empty())
        return refusal;
    }
    // --install and --visual: nothing to do.
  }
  // An empty variable counts the same as one that is not set.
  const bool hostWindow = envWindow && *envWindow;
  // The variable is parsed only where it will be used. With --window-id it would overwrite the id
  // just read, and with --window a malformed value should not stop the module.
  if (hostWindow && !idGiven && place != 2) {
    if (!parseWindowId(envWindow, o.windowId)) {
      return "XSCREENSAVER_WINDOW=" + quoted(envWindow) + " is not a window id";
    }
  }
  // The order of these tests is the precedence: "--window-id 5 --window" still draws into window
  // 5, and --window beats the host's window.
  if (idGiven) {
    o.target = ModuleTarget::foreign;
  } else if (place == 2) {
    o.target = ModuleTarget::trial;
  } else if (hostWindow) {
    // --root ends here too when the host names a window; only without one does it mean the real
    // root window below.
    o.target = ModuleTarget::foreign;
  } else {
    o.target = place == 1 ? ModuleTarget::root : ModuleTarget::trial;
  }
  return {};
}

}  // namespace stereo
