// The module's command line and environment: which window it draws into, how its pictures are
// laid out, whether it shows its frame rate, which scenes it draws, and the options hosts pass by
// convention.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/module_options.hpp"

namespace stereo {

// The bounds of --period-mm and --dpi (0 switches either off).

// Parses the arguments after the program name and the value of XSCREENSAVER_WINDOW (null when it
// is not set). --window-id wins over everything; then the last of --window and --root decides,
// --window being a window of its own and --root the host's window when XSCREENSAVER_WINDOW names
// one (XScreenSaver's window is its module's "root") and the root window when not; with neither,
// XSCREENSAVER_WINDOW, else a window of its own. Options take one dash or two, a value after "="
// or as the next argument; --help and --version win over everything else. Returns the refusal
// (one line, no newline), empty when usable.
std::string parseModuleOptions(const std::vector<std::string>& args, const char* envWindow,
                               ModuleOptions& options);

// A window id as the X conventions write it: decimal, or hexadecimal after 0x. False for
// anything else, zero included.
bool parseWindowId(const std::string& text, std::uint32_t& id);

// X11 geometry as above, strictly: sizes 1..32767, offsets 0..32767, nothing left over, at least a
// size or a position. False (geometry untouched) for anything else.
bool parseGeometry(const std::string& text, WindowGeometry& geometry);

extern const char* const kModuleUsage;

}  // namespace stereo
