// The saver's command line.
#include "app/saver_options.hpp"

#include <string_view>

#include "app/command_line.hpp"

namespace stereo {

// Turns the saver's argument list into SaverOptions or a one-line refusal, which main prints
// before it exits with status 2. readOptions matches the arguments against the table of known
// options, and a single loop hands the values to parse functions that store the result and return
// their own refusal. No option is weighed against another here: what depends on the display or on
// the files named is settled later, in runSaver.
const char* const kSaverUsage =
    "usage: stereosaver [--scene LIST] [--period-mm MM] [--dpi N] [--pixel-scale N|auto]\n"
    "                   [--seed S] [--depth PATH] [--wallpaper]\n"
    "       stereosaver --help | --version\n"
    "\n"
    "Covers every monitor with random-dot stereograms, a new one every few seconds, drawn\n"
    "dot by dot, each monitor its own. Any key, a click, a flick of the mouse or a close\n"
    "request ends it; a second copy in the same session exits at once.\n"
    "\n"
    "  --scene LIST  comma-separated scene numbers 1..54, blanks beside them allowed\n"
    "                (\"3, 15\"; also --scene=LIST); tick k draws element k and after the\n"
    "                last element the list starts over (the renderer repeats the last one\n"
    "                instead); without it every scene, at random\n"
    "  --period-mm MM  cut each monitor into the fewest equal pictures whose repeat (a\n"
    "                sixth of a picture's width) is at most MM millimetres, 10 to 1000, so\n"
    "                that eyes looking through the screen can fuse it (they are about 63 mm\n"
    "                apart; 30 to 55 mm is comfortable), but none narrower or shorter than\n"
    "                300 pixels; 0, the default, draws one picture per monitor\n"
    "  --dpi N       the monitors' dots per inch, 20 to 1000, for --period-mm and the pixel\n"
    "                scale; 0, the default, takes each monitor's own size where it is\n"
    "                believable, else 96\n"
    "  --pixel-scale N|auto\n"
    "                draw each picture at 1/N of its size and show each of its pixels as an\n"
    "                N x N block, so that dots stay visible on dense screens; 1 to 16, or\n"
    "                auto, the default: the desktop's scale where it is above 1 (a Wayland\n"
    "                output's, 1.5 counting as 2; Xft.dpi / 96 on X11), else what makes a\n"
    "                pixel about 0.28 mm on a monitor whose size is believable, else 1\n"
    "  --seed S      the same pictures every run: tick k of picture p is seeded with\n"
    "                S + 1000 p + k - 1, as stereosaver-render --seed draws tick k from S\n"
    "                (picture 0 is the first monitor's); 0, the default, seeds every tick\n"
    "                from the clock. STEREOSAVER_SEED=S in the environment does the same\n"
    "  --depth PATH  show depth maps of one's own instead of the scenes, one a tick: PATH\n"
    "                is a PNG (grey or colour, whose luminance counts, light near and dark\n"
    "                far, at most 16384 on a side) or a folder of them, taken in name order\n"
    "                and starting over after the last; each is scaled to the picture,\n"
    "                keeping its shape, on the far background. A file that cannot be read\n"
    "                is left out with one line on stderr; with none left, the scenes\n"
    "  --wallpaper   on Wayland, under every window instead of over everything: the same\n"
    "                pictures on every output's background, the cursor left as it is, no\n"
    "                end on input and no one-copy rule; SIGTERM or SIGINT ends it, or the\n"
    "                compositor quitting, with status 0. It needs a compositor with the\n"
    "                layer shell (sway, KDE Plasma and other wlroots compositors); it also\n"
    "                serves as a lock screen's background (swaylock-plugin --command)\n"
    "  --help        print this text\n"
    "  --version     print the version\n";

namespace {

// Entries with a text are the ones whose value parseSaverOptions reads; --wallpaper, --help, -h
// and --version just set a flag. A new name needs a branch in that loop as well, or it is accepted
// without effect.
constexpr KnownOption kSaverOptions[] = {
    {"--scene", "a list of scene numbers"},
    {"--period-mm", "a number of millimetres"},
    {"--dpi", "a number of dots per inch"},
    {"--seed", "a seed"},
    {"--pixel-scale", "a pixel scale"},
    {"--wallpaper"},
    {"--depth", "a depth map or a folder of them"},
    {"--help", {}, true},
    {"-h", {}, true},
    {"--version", {}, true},
};
}  // namespace

// Stops at the first refusal, which leaves the options before it already stored in o; main
// therefore tests the returned string before it looks at any field. An empty argument list is no
// error: nothing is refused by the loop and the defaults of SaverOptions stand.
std::string parseSaverOptions(const std::vector<std::string>& args, SaverOptions& o) {
  std::vector<OptionUse> uses;
  if (std::string refusal = readOptions(args, kSaverOptions, false, uses); !refusal.empty())
    return refusal;
  for (const OptionUse& use : uses) {
    const std::string_view opt = use.option->name;
    if (opt == "--help" || opt == "-h") {
      // Sets the flag and goes on with the loop. main looks at help before version, so when both
      // are set the usage text is printed, and it does so before runSaver, so neither needs a
      // display.
      o.help = true;
    } else if (opt == "--version") {
      o.version = true;
    } else if (opt == "--wallpaper") {
      // Whether a Wayland display is named is tested in runSaver, not here. The flag also makes
      // runSaver skip the one-copy check and the X11 window.
      o.wallpaper = true;
    } else if (opt == "--scene") {
      if (std::string refusal = parseSceneList(use.value, o.scenes); !refusal.empty())
        return refusal;
    } else if (opt == "--period-mm") {
      // The parse function writes the number through the reference and returns the refusal text,
      // as do those for --dpi, --pixel-scale and --seed. The ranges live in them, so they are not
      // repeated here.
      if (std::string refusal = parsePeriodMm(use.value, o.periodMm); !refusal.empty())
        return refusal;
    } else if (opt == "--dpi") {
      if (std::string refusal = parseDpi(use.value, o.dpi); !refusal.empty()) return refusal;
    } else if (opt == "--pixel-scale") {
      if (std::string refusal = parsePixelScale(use.value, o.pixelScale); !refusal.empty())
        return refusal;
    } else if (opt == "--depth") {
      // runSaver takes an empty depth for "no maps asked for", so an empty value would be ignored
      // without a word if it were not refused here. The path itself is not opened yet:
      // DepthMapList reads it later. Unlike in the renderer, --scene may stand beside --depth,
      // because the scenes are drawn when no map can be used.
      if (use.value.empty()) return "depth map file name is empty";
      o.depth = use.value;
    } else if (opt == "--seed") {
      if (std::string refusal = parseSeed(use.value, o.seed); !refusal.empty()) return refusal;
      // Set apart from the value because 0 is a seed one may ask for: with "--seed 0" runSaver
      // takes that 0, and only without the option does it turn to environmentSeed(). It is set
      // after the refusal test, so it stands for a seed that was parsed.
      o.seedGiven = true;
    }
  }
  return {};
}

}  // namespace stereo
