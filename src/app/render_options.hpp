// The renderer's command line: what it asks for, and the one-line refusal of what it cannot do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/framebuffer_surface.hpp"

namespace stereo {

struct RenderOptions {
  std::vector<int> scenes;  // tick k draws element k; the last element repeats
  std::uint32_t seed = 1;
  int width = 1920, height = 1080;
  long ticks = 1;
  double twipsPerPixel = FramebufferSurface::kDefaultTwipsPerPixel;
  std::string out;
  std::string framesDir;  // empty: no frames
  int fps = 30;
  std::string reveal;        // empty: no depth reveal of the last picture
  std::string contactSheet;  // set: draw the contact sheet of every scene instead
  bool help = false;
  bool list = false;
};

// Parses the arguments after the program name. Returns the refusal (one line, no newline), empty
// when the options are usable. --help and --list win over everything else on the line.
std::string parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options);

extern const char* const kRenderUsage;

// Text as a one-line message shows it: control characters written as \n, \t or \xNN, and cut
// after `limit` bytes with "..." so that a huge argument does not become a huge message.
std::string printable(std::string_view text, std::size_t limit = std::string_view::npos);

}  // namespace stereo
