// Monitors cut into pictures.
#include "shell/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stereo {
namespace {

constexpr double kMmPerInch = 25.4;

// The size as stated: both axes' dots per inch in range and close to each other.
bool plausibleAsStated(int width, int height, int mmWidth, int mmHeight) {
  if (width <= 0 || height <= 0 || mmWidth <= 0 || mmHeight <= 0) return false;
  // The shape in place of the size: 16:9 and 16:10 given as centimetres.
  if (mmWidth == 160 && (mmHeight == 90 || mmHeight == 100)) return false;
  // From an 85-inch television at 1920x1080 (26 dpi) to phones' and small laptops' panels.
  const double dpiX = width * kMmPerInch / mmWidth, dpiY = height * kMmPerInch / mmHeight;
  if (dpiX < 20 || dpiX > 600 || dpiY < 20 || dpiY > 600) return false;
  return std::max(dpiX, dpiY) <= 1.25 * std::min(dpiX, dpiY);
}

// The physical width to believe, in mm, or 0: a size that only fits with its sides swapped is a
// rotated output whose size was given unrotated.
int believedMmWidth(const Monitor& m) {
  if (plausibleAsStated(m.width, m.height, m.mmWidth, m.mmHeight)) return m.mmWidth;
  if (plausibleAsStated(m.width, m.height, m.mmHeight, m.mmWidth)) return m.mmHeight;
  return 0;
}

// Splits [0, total) into `parts` runs whose lengths differ by at most one: run i starts at
// floor(i * total / parts).
int cut(int total, int parts, int i) {
  return int(std::int64_t(total) * i / parts);
}

// The fewest columns whose pictures' period is within the limit, at least 1 and at most as many
// as keep them kMinPictureSide wide.
int columnsFor(const Monitor& m, const LayoutOptions& options) {
  if (!(options.periodMm > 0)) return 1;
  const double widthMm = m.width / pixelsPerMm(m, options);
  const double columns = std::ceil(widthMm / (6 * options.periodMm));
  if (!(columns > 1)) return 1;
  const int most = std::max(1, m.width / kMinPictureSide);
  return columns >= most ? most : int(columns);
}

// The rows that bring pictures of width W / columns closest to square, measured as a ratio (so a
// picture twice as wide as tall is as far from square as one twice as tall as wide); a tie takes
// the fewer rows.
int rowsFor(const Monitor& m, int columns, const LayoutOptions& options) {
  if (!(options.periodMm > 0)) return 1;
  // Square pictures would have `ideal` = columns * H / W rows.
  const double ideal = double(columns) * m.height / m.width;
  const int below = std::max(1, int(std::floor(ideal)));
  const int above = below + 1;
  const int rows = ideal * ideal <= double(below) * above ? below : above;
  return std::min(rows, std::max(1, m.height / kMinPictureSide));
}

}  // namespace

bool plausibleSize(const Monitor& monitor) {
  return believedMmWidth(monitor) > 0;
}

double pixelsPerMm(const Monitor& monitor, const LayoutOptions& options) {
  if (options.dpi > 0) return options.dpi / kMmPerInch;
  const int mmWidth = believedMmWidth(monitor);
  if (mmWidth > 0) return double(monitor.width) / mmWidth;
  return kFallbackDpi / kMmPerInch;
}

int pixelScaleOf(const Monitor& monitor, const LayoutOptions& options) {
  if (options.pixelScale > 0) return std::min(options.pixelScale, kMaxPixelScale);
  double n = 1;
  // A scale of 1 is what desktops state when nobody chose one: only a larger one says HiDPI.
  if (monitor.desktopScale > 1) {
    n = monitor.desktopScale;
  } else if (options.dpi > 0 || believedMmWidth(monitor) > 0) {
    n = kDotPitchMm * pixelsPerMm(monitor, options);
  }
  // Halves round up: a desktop at 1.5 draws at 2.
  return std::clamp(int(std::floor(n + 0.5)), 1, kMaxPixelScale);
}

double periodMmOf(const Monitor& monitor, int width, const LayoutOptions& options) {
  return width / 6.0 / pixelsPerMm(monitor, options);
}

std::vector<PictureRect> layoutPictures(const std::vector<Monitor>& monitors,
                                        const LayoutOptions& options) {
  std::vector<PictureRect> pictures;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    Monitor m = monitors[i];
    if (m.width <= 0 || m.height <= 0) continue;
    auto sameRect = [&m](const Monitor& o) {
      return o.x == m.x && o.y == m.y && o.width == m.width && o.height == m.height;
    };
    // A clone of an earlier monitor: that one's pictures cover it already.
    if (std::any_of(monitors.begin(), monitors.begin() + long(i), sameRect)) continue;
    if (!plausibleSize(m)) {
      for (std::size_t j = i + 1; j < monitors.size(); ++j) {
        if (sameRect(monitors[j]) && plausibleSize(monitors[j])) {
          m.mmWidth = monitors[j].mmWidth;
          m.mmHeight = monitors[j].mmHeight;
          break;
        }
      }
    }
    const int scale = pixelScaleOf(m, options);
    const int columns = columnsFor(m, options);
    const int rows = rowsFor(m, columns, options);
    for (int r = 0; r < rows; ++r) {
      const int top = cut(m.height, rows, r), bottom = cut(m.height, rows, r + 1);
      for (int c = 0; c < columns; ++c) {
        const int left = cut(m.width, columns, c), right = cut(m.width, columns, c + 1);
        const int w = right - left, h = bottom - top;
        pictures.push_back({int(i), m.x + left, m.y + top, w, h, std::min({scale, w, h})});
      }
    }
  }
  return pictures;
}

}  // namespace stereo
