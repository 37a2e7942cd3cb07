// The saver's command line.
#include "app/saver_options.hpp"

#include <string_view>

#include "app/command_line.hpp"

namespace stereo {

const char* const kSaverUsage =
    "usage: stereosaver [--scene LIST] [--period-mm MM] [--dpi N]\n"
    "       stereosaver --help | --version\n"
    "\n"
    "Covers every monitor with random-dot stereograms, a new one every few seconds, drawn\n"
    "dot by dot, each monitor its own. Any key, a click, a flick of the mouse or a close\n"
    "request ends it; a second copy in the same session exits at once.\n"
    "\n"
    "  --scene LIST  comma-separated scene numbers 1..54 (also --scene=LIST); tick k draws\n"
    "                element k and after the last element the list starts over (the\n"
    "                renderer repeats the last one instead); without it every scene, at\n"
    "                random\n"
    "  --period-mm MM  cut each monitor into the fewest equal pictures whose repeat (a\n"
    "                sixth of a picture's width) is at most MM millimetres, so that eyes\n"
    "                looking through the screen can fuse it (they are about 63 mm apart;\n"
    "                30 to 55 mm is comfortable); 0, the default, draws one picture per\n"
    "                monitor\n"
    "  --dpi N       the monitors' dots per inch for --period-mm; 0, the default, takes\n"
    "                each monitor's own size where it is believable, else 96\n"
    "  --help        print this text\n"
    "  --version     print the version\n";

namespace {

constexpr KnownOption kOptions[] = {
    {"--scene", true},       {"--period-mm", true}, {"--dpi", true},
    {"--help", false, true}, {"-h", false, true},   {"--version", false, true},
};

}  // namespace

std::string parseSaverOptions(const std::vector<std::string>& args, SaverOptions& o) {
  std::vector<OptionUse> uses;
  if (std::string refusal = readOptions(args, kOptions, false, uses); !refusal.empty())
    return refusal;
  for (const OptionUse& use : uses) {
    const std::string_view opt = use.option->name;
    if (opt == "--help" || opt == "-h") {
      o.help = true;
    } else if (opt == "--version") {
      o.version = true;
    } else if (opt == "--scene") {
      if (std::string refusal = parseSceneList(use.value, o.scenes); !refusal.empty())
        return refusal;
    } else if (opt == "--period-mm") {
      if (std::string refusal = parsePeriodMm(use.value, o.periodMm); !refusal.empty())
        return refusal;
    } else if (opt == "--dpi") {
      if (std::string refusal = parseDpi(use.value, o.dpi); !refusal.empty()) return refusal;
    }
  }
  return {};
}

}  // namespace stereo
