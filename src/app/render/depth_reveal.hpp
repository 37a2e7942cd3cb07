// The depth a viewer sees in a stereogram: for every pixel, how far to the right its pattern
// repeats, found by matching colour values, and a grey-scale picture of it with a scale bar.
#pragma once

#include <cstdint>
#include <vector>

#include "app/render/image.hpp"

namespace stereo {

struct RepeatMap {
  int width = 0, height = 0;
  double period = 0;  // a sixth of the width, the field's repeat period, in pixels
  int windowWidth = 0, windowHeight = 0;  // the matching window used
  // Per pixel, row by row: the distance in pixels to the matching pattern one repeat to the
  // right, to a fraction of a pixel; kNoMatch where no shift matched reliably.
  std::vector<float> distance;
  static constexpr float kNoMatch = -1.0f;

  float at(int x, int y) const { return distance[std::size_t(y) * std::size_t(width) + x]; }
};

// Shifts from just below 0.7 to 2 periods are tried. Around each pixel a window of dots, a
// sixth of a period wide and as many rows high as it takes to hold about 14 dots, is compared
// with the same window that far to the right, colour for colour; the shortest shift that
// matches well and beats chance wins, to a fraction of a pixel. Lines are matched by their own
// pixels: steep ones in a narrow window, horizontal runs by their ends. threads = 0 uses every
// core; the map is the same for any number.
RepeatMap matchRepeats(const std::uint32_t* pixels, int width, int height, int threads = 0);

// The grey scale, in periods, the same for every picture so that one depth is one grey in every
// scene: from the nearest repeat the scenes draw (0.7 periods, white) to the farthest (1.9, dark
// grey); the field itself, at 1 period, is a quarter of the way. Repeats found behind a panel,
// two periods on, show at the far end.
inline constexpr double kNearestShown = 0.7, kFarthestShown = 1.9;

// How a reveal shows its map: the repeats from `nearest` (white) to `farthest` periods (grey
// farGrey), clamped outside; and where a point is shown. A scene's reveal shows every pixel's
// repeat on that pixel, where the left eye's copy lies. A depth map's reveal shows the map's
// greys again (0.7 periods white, 1 black: grey g back for a repeat of 1 - 0.3 g / 255), each
// point midway between its two copies, where the map has it.
struct RevealStyle {
  double nearest, farthest;
  int farGrey;
  bool atMidpoints;
};
inline constexpr RevealStyle kSceneReveal{kNearestShown, kFarthestShown, 40, false};
inline constexpr RevealStyle kDepthMapReveal{0.7, 1.0, 0, true};

// Near (a short repeat distance) light, far dark; kNoMatch in kNoMatchColour. period in pixels.
inline constexpr std::uint32_t kNoMatchColour = packRgb(150, 24, 24);
std::uint32_t depthColour(float distance, double period, const RevealStyle& style = kSceneReveal);

// The map with every repeat moved from the left copy at x to the point midway to its partner,
// x + distance / 2, the point the two eyes fuse. A run of neighbours whose midpoints lie at most
// two pixels apart fills the pixels between; where two reach the same pixel the nearer shows, as
// it hides the other; pixels no point reaches (half a repeat at either end, and beside a near
// edge where one eye sees the far surface that the other does not) are kNoMatch.
RepeatMap atMidpoints(const RepeatMap& map);

// The strip that goes under a depth picture width wide: the scale bar on one line, lettered as
// large as fits up to largestScale cells a pixel. Empty (height 0) when even one does not fit.
Image scaleBarStrip(int width, int largestScale, std::uint32_t background = packRgb(0, 0, 0),
                    const RevealStyle& style = kSceneReveal);

// The depth picture of the map in depthColour, and below it the scale bar, lettered as large as
// fits up to a 180th of the height.
Image revealImage(const RepeatMap& map, const RevealStyle& style = kSceneReveal);

}  // namespace stereo
