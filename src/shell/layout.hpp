// Monitors as data, and how each is cut into pictures a viewer can fuse: pure, no window system.
#pragma once

#include <string>
#include <vector>

namespace stereo {

// One monitor of an X screen: its rectangle in pixels relative to that screen's root window, and
// its physical size in millimetres (0 when unknown).
struct Monitor {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  int mmWidth = 0, mmHeight = 0;
  // The scale the desktop draws this monitor at (a Wayland output's, or Xft.dpi / 96 on X11),
  // 0 where it says none.
  double desktopScale = 0;
};

// One picture: an engine of its own draws a stereogram into this rectangle (root coordinates,
// like the monitor's). `monitor` is the index of its monitor in the list given to layoutPictures.
// `scale` is its pixel scale: the picture is drawn at width / scale by height / scale (rounded
// down) and each of its pixels shown as a scale x scale block, the rest of the rectangle black.
struct PictureRect {
  int monitor = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int scale = 1;
};

struct LayoutOptions {
  // The widest period a picture may have, in mm; 0 (or less) cuts nothing: one picture per
  // monitor. A viewer fuses by looking through the screen only when the repeat is narrower than
  // the eyes' separation (about 63 mm).
  double periodMm = 0;
  // Dots per inch of every monitor; 0 (or less) takes each monitor's own physical size where it
  // is plausible and 96 where it is not.
  double dpi = 0;
  // Each picture's pixel scale: 0 follows the desktop where it states a scale, else the
  // monitor's believed size (pixels of about kDotPitchMm); otherwise 1..kMaxPixelScale as given.
  int pixelScale = 0;
};

// The size a picture's pixel should have on screen: the pictures were made for screens of about
// 90 dots per inch.
inline constexpr double kDotPitchMm = 0.28;
inline constexpr int kMaxPixelScale = 16;

// The dots per inch assumed where a monitor's physical size is unknown or nonsense.
inline constexpr double kFallbackDpi = 96;

// The narrowest and shortest a period limit cuts a picture, in pixels. A finer cut (a low --dpi,
// a short limit) would draw stereograms too small to see, a picture of its own for every few
// dozen pixels: this keeps the pictures of a monitor few (at most 12 x 7 on 3840x2160, 25 x 14
// on 7680x4320), and the repeat then as narrow as such pictures allow.
inline constexpr int kMinPictureSide = 300;

// Whether a monitor's stated physical size can be believed: both sides known, between 20 and 600
// dots per inch on each axis, the two axes within a quarter of each other (pixels are square), and
// not the 160 x 90 or 160 x 100 mm that some displays state for their shape instead of their size.
bool plausibleSize(const Monitor& monitor);

// Horizontal pixels per mm of the monitor under the options.
double pixelsPerMm(const Monitor& monitor, const LayoutOptions& options);

// The repeat period, in mm, of a picture `width` pixels wide on the monitor: a sixth of it.
double periodMmOf(const Monitor& monitor, int width, const LayoutOptions& options);

// The pixel scale of the monitor's pictures under the options: as given; else the desktop's scale
// where it is above 1, rounded to the nearest whole number (1.5 to 2, 1.25 to 1); else, where the
// monitor's size is believed (or --dpi states it), its pixel width in kDotPitchMm rounded; else 1.
// Never below 1.
int pixelScaleOf(const Monitor& monitor, const LayoutOptions& options);

// The pictures for the monitors, monitor by monitor in list order, each monitor's row by row, left
// to right. Monitors with the same rectangle (cloned outputs) count once, as the first of them,
// with the first plausible physical size among them; empty monitors get none.
//
// With a period limit a monitor is cut into the fewest columns whose period is within it, and
// then into the number of rows that brings each picture closest to square (so a tall monitor gets
// rows even where one column would do); but never into pictures narrower or shorter than
// kMinPictureSide (a monitor smaller than that stays one picture).
// The pictures tile the monitor exactly: the widths of a row (and the heights of a column) differ
// by at most one pixel, the wider ones spread evenly among the others. Each has its monitor's
// pixel scale, lowered where the picture would be drawn less than a pixel wide or high.
std::vector<PictureRect> layoutPictures(const std::vector<Monitor>& monitors,
                                        const LayoutOptions& options);

}  // namespace stereo
