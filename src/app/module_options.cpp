// The module's command line.
#include "app/module_options.hpp"

#include <charconv>
#include <string_view>

namespace stereo {

const char* const kModuleUsage =
    "usage: stereosaver-module [--root | --window-id ID] [--fps]\n"
    "\n"
    "Draws the saver's stereograms into a window it is given, as a screen saver host such as\n"
    "XScreenSaver runs it: the window named by XSCREENSAVER_WINDOW, by --window-id, or the root\n"
    "window with --root. Given none of these it opens a window of its own for trying it out\n"
    "(q or Escape closes it). It ends on SIGTERM and when its window is destroyed.\n"
    "\n"
    "  --root          draw on the root window (the host's window when XSCREENSAVER_WINDOW is "
    "set)\n"
    "  --window-id ID  draw into the window ID, decimal or 0x-hexadecimal\n"
    "  --fps           show frames per second and CPU load in the bottom-left corner\n"
    "  --help          print this text\n";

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
  for (const std::string& a : args) {
    if (a == "--help" || a == "-help" || a == "-h") {
      o.help = true;
      return {};
    }
  }
  bool root = false, idGiven = false;
  for (std::size_t a = 0; a < args.size(); ++a) {
    std::string_view opt = args[a];
    const std::string given(opt);
    // The X conventions write options with one dash; both are taken.
    if (opt.size() > 2 && opt.substr(0, 2) == "--") opt.remove_prefix(1);
    if (opt == "-root") {
      root = true;
    } else if (opt == "-fps") {
      o.fps = true;
    } else if (opt == "-window-id") {
      if (a + 1 >= args.size()) return "option " + given + " needs a value (see --help)";
      if (!parseWindowId(args[++a], o.windowId)) {
        return "option " + given + ": '" + args[a] + "' is not a window id";
      }
      idGiven = true;
    } else {
      return "unknown option '" + given + "' (see --help)";
    }
  }
  if (idGiven) {
    o.target = ModuleTarget::foreign;
  } else if (envWindow && *envWindow) {
    if (!parseWindowId(envWindow, o.windowId)) {
      return "XSCREENSAVER_WINDOW='" + std::string(envWindow) + "' is not a window id";
    }
    o.target = ModuleTarget::foreign;
  } else {
    o.target = root ? ModuleTarget::root : ModuleTarget::trial;
  }
  return {};
}

}  // namespace stereo
