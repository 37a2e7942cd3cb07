// The renderer's command line: what it asks for, and the one-line refusal of what it cannot do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {

struct RenderOptions {
  std::vector<int> scenes;  // tick k draws element k; the last element repeats
  std::uint32_t seed = 1;
  int width = 1920, height = 1080;
  // The picture is drawn at width / pixelScale by height / pixelScale and written at width by
  // height, each drawn pixel a pixelScale x pixelScale block (the rest black), as the saver shows
  // it on a screen of that pixel scale.
  int pixelScale = 1;
  long ticks = 1;
  double twipsPerPixel = FramebufferSurface::kDefaultTwipsPerPixel;
  std::string out;
  std::string framesDir;  // empty: no frames
  int fps = 30;
  std::string reveal;        // empty: no depth reveal of the last picture
  std::string contactSheet;  // set: draw the contact sheet of every scene instead
  std::string depth;         // set: tick k draws depth map k of this file or folder, not a scene
  bool help = false;
  bool version = false;
  bool list = false;
};

// Parses the arguments after the program name, each option as --name VALUE or --name=VALUE.
// Returns the refusal (one line, no newline), empty when the options are usable. --help,
// --version and --list win over everything else on the line.
std::string parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options);

extern const char* const kRenderUsage;

}  // namespace stereo
