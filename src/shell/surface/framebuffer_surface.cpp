// The software drawing surface: pens, lines, boxes and clipping over a buffer of colour codes.
#include "shell/surface/framebuffer_surface.hpp"

#include <algorithm>
#include <cmath>

namespace stereo {

namespace {

// Integers this far outside the surface are as good as infinitely far; keeps casts defined.
constexpr float kFar = 1.0e7f;

float clampFar(float v) {
  return std::clamp(v, -kFar, kFar);
}

}  // namespace

FramebufferSurface::FramebufferSurface(int width, int height, double twipsPerPixel)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      columns_(std::uint64_t(width_)),
      rows_(std::uint64_t(height_)),
      twipsPerPixel_(twipsPerPixel > 0 ? twipsPerPixel : kDefaultTwipsPerPixel),
      codes_(columns_ * std::size_t(height_)),
      blocksWide_(std::size_t((width_ + kBlock - 1) >> kBlockShift)),
      blocks_(blocksWide_ * std::size_t((height_ + kBlock - 1) >> kBlockShift), 0) {
  setScaleMode(ScaleMode::twips);
  pen_ = 0;  // forces the first setPenWidth to build the pen
  setPenWidth(1);
}

void FramebufferSurface::setScaleMode(ScaleMode mode) {
  mode_ = mode;
  unit_ = mode == ScaleMode::twips ? twipsPerPixel_ : 1.0;
  perUnit_ = std::nextafter(1.0 / unit_, 2.0);
  if (unit_ == 1.0) perUnit_ = 1.0;
}

void FramebufferSurface::setPenWidth(int width) {
  width = std::clamp(width, 1, kMaxPenWidth);
  if (width == pen_) return;
  pen_ = width;
  // Offsets d in [lo, hi] from the centre pixel; an even pen is centred on the pixel's corner,
  // so its pixel centres sit half a pixel off the integer offsets.
  penLo_ = -(width / 2);
  penHi_ = (width - 1) / 2;
  const double shift = width % 2 == 0 ? 0.5 : 0.0;
  const double r2 = (width / 2.0) * (width / 2.0);
  for (int dy = penLo_; dy <= penHi_; ++dy) {
    const double ry = dy + shift;
    int lo = 1, hi = 0;
    for (int dx = penLo_; dx <= penHi_; ++dx) {
      const double rx = dx + shift;
      if (rx * rx + ry * ry <= r2) {
        lo = std::min(lo, dx);
        hi = std::max(hi, dx);
      }
    }
    spanLo_[std::size_t(dy - penLo_)] = std::int16_t(lo);
    spanHi_[std::size_t(dy - penLo_)] = std::int16_t(hi);
  }
}

void FramebufferSurface::clear() {
  charge(costs_.clear);
  // No pixel keeps its colour, so no side code or wide value is needed any more.
  table_.reset();
  wide_ = {};
  const std::uint8_t code = codeForDrawing(background_);
  if (background_ != clearedWith_) {
    clearedWith_ = background_;
    fillRun(0, codes_.size(), code, background_);
    std::fill(blocks_.begin(), blocks_.end(), kDirty);
    return;
  }
  // The blocks not drawn on since the last clear hold its colour, at the code it has again now
  // (the background is the first colour coded after the reset, as it was then): only the others
  // are filled, so a surface never drawn on is never touched.
  const std::size_t blocksWide = blocksWide_;
  for (std::size_t by = 0; by * blocksWide < blocks_.size(); ++by) {
    std::uint8_t* row = blocks_.data() + by * blocksWide;
    const std::size_t y0 = by << kBlockShift, y1 = std::min(y0 + kBlock, rows_);
    for (std::size_t bx = 0; bx < blocksWide;) {
      if (!(row[bx] & kDrawn)) {
        ++bx;
        continue;
      }
      const std::size_t start = bx;
      for (; bx < blocksWide && (row[bx] & kDrawn); ++bx)
        row[bx] = kDirty;
      const std::size_t x0 = start << kBlockShift, x1 = std::min(bx << kBlockShift, columns_);
      for (std::size_t y = y0; y < y1; ++y)
        fillRun(y * columns_ + x0, x1 - x0, code, background_);
    }
  }
}

std::uint8_t FramebufferSurface::codeForDrawing(Colour colour) {
  const std::uint8_t code = table_.codeOf(colour);
  if (code == ColourCodes::kEscape && wide_.empty()) wide_.assign(codes_.size(), 0);
  return code;
}

void FramebufferSurface::fillRun(std::size_t at, std::size_t n, std::uint8_t code, Colour colour) {
  std::fill_n(codes_.data() + at, n, code);
  if (code == ColourCodes::kEscape) std::fill_n(wide_.begin() + std::ptrdiff_t(at), n, colour);
}

void FramebufferSurface::plotOther(std::uint64_t px, std::uint64_t py, Colour colour) {
  putCode(px, py, codeForDrawing(colour), colour);
  charge(costs_.plot);
}

void FramebufferSurface::plotWithPen(float x, float y, Colour colour) {
  stampPen(float(x * perUnit_), float(y * perUnit_), colour);
  charge(costs_.plot);
}

void FramebufferSurface::arm(std::uint64_t charged) const {
  const std::uint64_t left = limit_ > charged ? limit_ - charged : 0;
  left_ = std::int64_t(std::min<std::uint64_t>(left, INT64_MAX));
  reachedAt_ = charged + std::uint64_t(left_);
}

Colour FramebufferSurface::readAtLimit(float x, float y) const {
  reachLimit();
  return colourUnder(x, y);
}

void FramebufferSurface::readFree(long x0, float y, int n, Colour* out) const {
  // colourUnder for each point, with what it looks up held in locals: nothing here can change
  // the surface.
  const double perUnit = perUnit_, fy = y * perUnit;
  const std::uint64_t columns = columns_;
  if (!(fy >= 0.0 && fy < double(rows_))) {
    std::fill(out, out + n, kOutside);
    return;
  }
  const std::size_t rowStart = std::size_t(fy) * columns;
  const std::uint8_t* codes = codes_.data() + rowStart;
  const Colour* colours = table_.colours();
  const auto colourAtColumn = [&](std::size_t px) {
    const std::uint8_t code = codes[px];
    return code == ColourCodes::kEscape ? wide_[rowStart + px] : colours[code];
  };
  // In pixels, and where every x is a whole number that a float holds exactly, the points are
  // the pixels x0 .. x0 + n - 1 themselves: those on the row, and the outside marker either side.
  constexpr long kExact = 1L << 24;
  if (perUnit == 1.0 && x0 > -kExact && x0 + n < kExact) {
    // Points [first, last) lie on the row.
    const long first = std::clamp(-x0, 0L, long(n));
    const long last = std::clamp(long(columns) - x0, first, long(n));
    std::fill(out, out + first, kOutside);
    for (long i = first; i < last; ++i)
      out[i] = colourAtColumn(std::size_t(x0 + i));
    std::fill(out + last, out + n, kOutside);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const double fx = float(x0 + i) * perUnit;
    Colour c = kOutside;
    if (fx >= 0.0 && fx < double(columns)) c = colourAtColumn(std::size_t(fx));
    out[i] = c;
  }
}

void FramebufferSurface::readRow(long x0, long y, int n, Colour* out) const {
  const std::int64_t cost = std::int64_t(costs_.read);
  const float fy = float(y);
  int i = 0;
  while (i < n) {
    // The reads that leave something before the limit are charged at once; the one that reaches
    // it goes through readPixel, whose callback may change this surface: nothing is kept across.
    int free = 0;
    if (left_ > 0) {
      const std::int64_t before = cost > 0 ? (left_ - 1) / cost : INT64_MAX;
      free = int(std::min<std::int64_t>(n - i, before));
    }
    left_ -= free * cost;
    readFree(x0 + i, fy, free, out + i);
    i += free;
    if (i < n) {
      out[i] = readPixel(float(x0 + i), fy);
      ++i;
    }
  }
}

void FramebufferSurface::reachLimit() const {
  // Counting down to the same limit again first: past a limit the callback does not move, the
  // next charge calls back again. The callback comes last, as it may replace this surface.
  const std::uint64_t now = charged();
  arm(now);
  if (now >= limit_ && onLimit_) onLimit_(limitContext_);
}

void FramebufferSurface::expandRow(int py, std::uint32_t* out) const {
  const std::uint8_t* row = codeRow(py);
  const Colour* colours = table_.colours();
  for (int x = 0; x < width_; ++x) {
    out[x] = std::uint32_t(row[x] == ColourCodes::kEscape ? escapedColour(x, py) : colours[row[x]]);
  }
}

std::vector<std::uint32_t> FramebufferSurface::expandColours() const {
  std::vector<std::uint32_t> out;
  expandColours(out);
  return out;
}

void FramebufferSurface::expandColours(std::vector<std::uint32_t>& out) const {
  out.resize(codes_.size());
  for (int y = 0; y < height_; ++y)
    expandRow(y, out.data() + std::size_t(y) * std::size_t(width_));  // packed: width per row
}

void FramebufferSurface::markDirty(int x0, int y0, int x1, int y1) {
  if (x0 >= x1 || y0 >= y1) return;
  const int bx0 = x0 >> kBlockShift, bx1 = (x1 - 1) >> kBlockShift;
  for (int by = y0 >> kBlockShift; by <= (y1 - 1) >> kBlockShift; ++by) {
    std::uint8_t* row = blocks_.data() + std::size_t(by) * blocksWide_;
    std::fill(row + bx0, row + bx1 + 1, kDrawnDirty);
  }
}

void FramebufferSurface::stampAtPixel(int cx, int cy, std::uint8_t code, Colour colour) {
  for (int dy = penLo_; dy <= penHi_; ++dy) {
    const int y = cy + dy;
    if (y < 0 || y >= height_) continue;
    const int x0 = std::max(cx + spanLo_[std::size_t(dy - penLo_)], 0);
    const int x1 = std::min(cx + spanHi_[std::size_t(dy - penLo_)], width_ - 1);
    if (x0 > x1) continue;
    fillRun(std::size_t(y) * columns_ + std::size_t(x0), std::size_t(x1 - x0 + 1), code, colour);
    markDirty(x0, y, x1 + 1, y + 1);
  }
}

void FramebufferSurface::stampPen(float px, float py, Colour colour) {
  if (std::isnan(px) || std::isnan(py)) return;
  const float reach = float(kMaxPenWidth);
  if (px < -reach || py < -reach || px >= float(width_) + reach || py >= float(height_) + reach) {
    return;
  }
  stampAtPixel(int(std::floor(px)), int(std::floor(py)), codeForDrawing(colour), colour);
}

void FramebufferSurface::drawLine(float x1, float y1, float x2, float y2, Colour colour) {
  charge(costs_.line);
  double ax = x1 * perUnit_, ay = y1 * perUnit_;
  double bx = x2 * perUnit_, by = y2 * perUnit_;
  if (std::isnan(ax) || std::isnan(ay) || std::isnan(bx) || std::isnan(by)) return;

  // Clip to the surface grown by the pen's reach (Liang-Barsky), so that a segment reaching far
  // outside costs only its visible part.
  const double margin = pen_ + 1.0;
  const double lo[2] = {-margin, -margin};
  const double hi[2] = {width_ + margin, height_ + margin};
  const double p0[2] = {ax, ay};
  const double d[2] = {bx - ax, by - ay};
  double t0 = 0.0, t1 = 1.0;
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0) {
      if (p0[k] < lo[k] || p0[k] > hi[k]) return;
      continue;
    }
    double ta = (lo[k] - p0[k]) / d[k], tb = (hi[k] - p0[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return;
  }
  const double cx0 = ax + t0 * d[0], cy0 = ay + t0 * d[1];
  const double cx1 = ax + t1 * d[0], cy1 = ay + t1 * d[1];

  // Bresenham between the pixels that hold the two (clipped) ends.
  int x = int(std::floor(clampFar(float(cx0)))), y = int(std::floor(clampFar(float(cy0))));
  const int xe = int(std::floor(clampFar(float(cx1)))), ye = int(std::floor(clampFar(float(cy1))));
  const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
  const int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
  int err = dx + dy;
  const std::uint8_t code = codeForDrawing(colour);
  for (;;) {
    if (pen_ == 1) {
      if (x >= 0 && x < width_ && y >= 0 && y < height_) {
        putCode(std::uint64_t(x), std::uint64_t(y), code, colour);
      }
    } else {
      stampAtPixel(x, y, code, colour);
    }
    if (x == xe && y == ye) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void FramebufferSurface::fillBox(float x1, float y1, float x2, float y2, Colour colour) {
  charge(costs_.box);
  float ax = float(x1 * perUnit_), ay = float(y1 * perUnit_);
  float bx = float(x2 * perUnit_), by = float(y2 * perUnit_);
  if (std::isnan(ax) || std::isnan(ay) || std::isnan(bx) || std::isnan(by)) return;
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  // Pixels whose cells meet [a, b); a box thinner than a pixel still covers the one it starts in.
  int px0 = int(std::floor(clampFar(ax))), py0 = int(std::floor(clampFar(ay)));
  int px1 = std::max(int(std::ceil(clampFar(bx))), px0 + 1);
  int py1 = std::max(int(std::ceil(clampFar(by))), py0 + 1);
  px0 = std::max(px0, 0);
  py0 = std::max(py0, 0);
  px1 = std::min(px1, width_);
  py1 = std::min(py1, height_);
  if (px0 >= px1 || py0 >= py1) return;
  const std::uint8_t code = codeForDrawing(colour);
  for (int y = py0; y < py1; ++y) {
    fillRun(std::size_t(y) * columns_ + std::size_t(px0), std::size_t(px1 - px0), code, colour);
  }
  markDirty(px0, py0, px1, py1);
}

}  // namespace stereo
