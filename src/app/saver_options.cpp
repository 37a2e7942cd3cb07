// The saver's command line.
#include "app/saver_options.hpp"

#include <string_view>

#include "app/command_line.hpp"

namespace stereo {

const char* const kSaverUsage =
    "usage: stereosaver [--scene LIST]\n"
    "       stereosaver --help | --version\n"
    "\n"
    "Covers the screen with random-dot stereograms, a new one every few seconds, drawn dot\n"
    "by dot. Any key, a click, a flick of the mouse or a close request ends it; a second\n"
    "copy on the same display exits at once.\n"
    "\n"
    "  --scene LIST  comma-separated scene numbers 1..54 (also --scene=LIST); tick k draws\n"
    "                element k and after the last element the list starts over (the\n"
    "                renderer repeats the last one instead); without it every scene, at\n"
    "                random\n"
    "  --help        print this text\n"
    "  --version     print the version\n";

namespace {

constexpr KnownOption kOptions[] = {
    {"--scene", true},
    {"--help", false, true},
    {"-h", false, true},
    {"--version", false, true},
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
    }
  }
  return {};
}

}  // namespace stereo
