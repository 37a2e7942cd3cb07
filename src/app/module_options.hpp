// The module's command line and environment: which window it draws into, whether it shows its
// frame rate, and which scenes it draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stereo {

enum class ModuleTarget {
  trial,    // a window of its own, for trying the module out
  foreign,  // a window someone else made: windowId
  root,     // the screen's root window
};

struct ModuleOptions {
  ModuleTarget target = ModuleTarget::trial;
  std::uint32_t windowId = 0;  // foreign only
  bool fps = false;
  std::vector<int> scenes;  // tick k draws element k, starting over after the last; empty: all
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name and the value of XSCREENSAVER_WINDOW (null when it
// is not set). --window-id wins over the environment, which wins over --root: a host may add
// --window-id to a command that says --root, and XScreenSaver's own window is its "root".
// Options take one dash or two, a value after "=" or as the next argument; --help and --version
// win over everything else. Returns the refusal (one line, no newline), empty when usable.
std::string parseModuleOptions(const std::vector<std::string>& args, const char* envWindow,
                               ModuleOptions& options);

// A window id as the X conventions write it: decimal, or hexadecimal after 0x. False for
// anything else, zero included.
bool parseWindowId(const std::string& text, std::uint32_t& id);

extern const char* const kModuleUsage;

}  // namespace stereo
