// The saver's command line: which scenes it draws and how its pictures are laid out, or the
// usage or version instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stereo {

struct SaverOptions {
  std::vector<int> scenes;  // tick k draws element k, starting over after the last; empty: all
  double periodMm = 0;      // the widest period a picture may have, mm; 0: one per monitor
  double dpi = 0;           // 0: each monitor's own physical size where believable
  int pixelScale = 0;       // 0: auto (the desktop's scale, else the monitor's size)
  std::uint32_t seed = 0;   // 0: every tick seeded from the clock
  bool seedGiven = false;
  std::string depth;       // set: depth maps from this PNG or folder instead of the scenes
  bool wallpaper = false;  // a Wayland wallpaper under every window, not the saver
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name, each option as --name VALUE or --name=VALUE.
// Returns the refusal (one line, no newline), empty when the options are usable. --help and
// --version win over everything else on the line.
std::string parseSaverOptions(const std::vector<std::string>& args, SaverOptions& options);

extern const char* const kSaverUsage;

}  // namespace stereo
