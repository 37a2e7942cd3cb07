// The module's command line.
#include "app/module_options.hpp"

#include <charconv>
#include <string_view>

#include "app/command_line.hpp"
#include "app/printable.hpp"

namespace stereo {

const char* const kModuleUsage =
    "usage: stereosaver-module [--root | --window-id ID] [--fps] [--scene LIST]\n"
    "       stereosaver-module --help | --version\n"
    "\n"
    "Draws the saver's stereograms into a window it is given, as a screen saver host such as\n"
    "XScreenSaver runs it: the window named by XSCREENSAVER_WINDOW, by --window-id, or the root\n"
    "window with --root. Given none of these it opens a window of its own for trying it out\n"
    "(q or Escape closes it). It ends on SIGTERM and when its window is destroyed. Options\n"
    "may be written with one dash or two, a value also as --option=VALUE.\n"
    "\n"
    "  --root          draw on the root window (the host's window when XSCREENSAVER_WINDOW is\n"
    "                  set)\n"
    "  --window-id ID  draw into the window ID, decimal or 0x-hexadecimal\n"
    "  --fps           show frames per second and CPU load in the bottom-left corner\n"
    "  --scene LIST    comma-separated scene numbers 1..54; tick k draws element k and after\n"
    "                  the last element the list starts over (the renderer repeats the last\n"
    "                  one instead); without it every scene, at random\n"
    "  --help          print this text\n"
    "  --version       print the version\n";

namespace {

constexpr KnownOption kOptions[] = {
    {"--root"},
    {"--window-id", true},
    {"--fps"},
    {"--scene", true},
    {"--help", false, true},
    {"-h", false, true},
    {"--version", false, true},
};

}  // namespace

bool parseWindowId(const std::string& text, std::uint32_t& id) {
  std::string_view digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return false;
  const char* end = digits.data() + digits.size();
  std::uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
  if (ec != std::errc() || ptr != end || value == 0) return false;
  id = value;
  return true;
}

std::string parseModuleOptions(const std::vector<std::string>& args, const char* envWindow,
                               ModuleOptions& o) {
  std::vector<OptionUse> uses;
  // The X conventions write options with one dash; both are taken.
  if (std::string refusal = readOptions(args, kOptions, true, uses); !refusal.empty())
    return refusal;
  bool root = false, idGiven = false;
  for (const OptionUse& use : uses) {
    const std::string_view opt = use.option->name;
    if (opt == "--help" || opt == "-h") {
      o.help = true;
      return {};
    } else if (opt == "--version") {
      o.version = true;
      return {};
    } else if (opt == "--root") {
      root = true;
    } else if (opt == "--fps") {
      o.fps = true;
    } else if (opt == "--window-id") {
      if (!parseWindowId(std::string(use.value), o.windowId))
        return "window id " + quoted(use.value) +
               " is not a decimal or 0x-hexadecimal number above 0";
      idGiven = true;
    } else if (opt == "--scene") {
      if (std::string refusal = parseSceneList(use.value, o.scenes); !refusal.empty())
        return refusal;
    }
  }
  if (idGiven) {
    o.target = ModuleTarget::foreign;
  } else if (envWindow && *envWindow) {
    if (!parseWindowId(envWindow, o.windowId)) {
      return "XSCREENSAVER_WINDOW=" + quoted(envWindow) + " is not a window id";
    }
    o.target = ModuleTarget::foreign;
  } else {
    o.target = root ? ModuleTarget::root : ModuleTarget::trial;
  }
  return {};
}

}  // namespace stereo
