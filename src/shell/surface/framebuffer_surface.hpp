// The software drawing surface: one colour code per pixel, one byte each.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "shell/surface/colour_codes.hpp"
#include "shell/surface/surface.hpp"
#include "shell/surface/zeroed_bytes.hpp"

namespace stereo {

// A rectangle of pixels, [x0, x1) by [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// What each operation is charged, in whatever unit the front end paces with. A front end that
// shows the surface while it is drawn charges operations and yields, and is called back when the
// charged total reaches a limit it chose; the headless renderer charges nothing.
struct OperationCosts {
  std::uint64_t plot = 0, line = 0, box = 0, read = 0, clear = 0;
};

// How a coordinate becomes a pixel: divide by the unit (1 in pixels, the twips per pixel in
// twips) and take the floor. A pen of odd width N is centred on the middle of that pixel, an even
// one on its top-left corner; the dot covers the pixels whose centres lie within N/2 of its centre.
// A box covers the pixels that its half-open extent [x1, x2) x [y1, y2) touches, and at least one.
//
// Each pixel holds the code of its colour (see ColourCodes): any colour value comes back exactly
// as it was drawn, though the picture costs one byte per pixel. The side table of codes starts
// afresh at every clear, when no pixel holds any other colour; a pixel whose colour found no code
// keeps its value in a full-width plane that exists only while such pixels may be there.
class FramebufferSurface final : public DrawingSurface {
 public:
  static constexpr int kMaxPenWidth = 255;
  static constexpr double kDefaultTwipsPerPixel = 15.0;

  FramebufferSurface(int width, int height, double twipsPerPixel = kDefaultTwipsPerPixel);

  double scaleWidth() const override { return width_ * unit_; }
  double scaleHeight() const override { return height_ * unit_; }
  void setScaleMode(ScaleMode mode) override;
  void setPenWidth(int width) override;
  void setBackgroundColor(Colour colour) override { background_ = colour; }
  void clear() override;

  // The slow cases leave by a tail call, so that the common one (pen 1, a palette colour) saves
  // no registers: this is the call every scene makes tens of thousands of times.
  void plot(float x, float y, Colour colour) override {
    if (pen_ != 1) [[unlikely]]
      return plotWithPen(x, y, colour);
    std::uint64_t px, py;
    if (pixelOf(x, y, px, py)) [[likely]] {
      const std::uint32_t slot = ColourCodes::paletteSlot(colour);
      if (!table_.isAtSlot(colour, slot)) [[unlikely]]
        return plotOther(px, py, colour);
      codes_[std::size_t(py) * columns_ + px] = std::uint8_t(slot);
      markBlock(px, py);
    }
    // Charged after drawing, so that a frame shown from here already holds this dot.
    charge(costs_.plot);
  }

  void drawLine(float x1, float y1, float x2, float y2, Colour colour) override;
  void fillBox(float x1, float y1, float x2, float y2, Colour colour) override;

  Colour readPixel(float x, float y) const override {
    left_ -= std::int64_t(costs_.read);  // charge(), with the limit's call left to a tail call
    if (left_ <= 0) [[unlikely]]
      return readAtLimit(x, y);
    return colourUnder(x, y);
  }
  // Each read charged as readPixel charges it, and the limit's callback made at the same read.
  void readRow(long x0, long y, int n, Colour* out) const override;

  int width() const { return width_; }
  int height() const { return height_; }
  double twipsPerPixel() const { return twipsPerPixel_; }
  ScaleMode scaleMode() const { return mode_; }
  int penWidth() const { return pen_; }

  // The colour value of pixel (px, py), which must lie on the surface; nothing is charged.
  Colour pixel(int px, int py) const {
    return colourAt(std::size_t(py) * columns_ + std::size_t(px));
  }
  // Row py's colour values (red + 256 * green + 65536 * blue), width() of them, into `out`.
  void expandRow(int py, std::uint32_t* out) const;
  // The whole picture as colour values, row by row from the top; into `out`, whose memory is
  // kept for the next picture of that size.
  std::vector<std::uint32_t> expandColours() const;
  void expandColours(std::vector<std::uint32_t>& out) const;

  // For showing the surface: row py's codes, width() of them; what the codes stand for; and the
  // colour value of a pixel whose code is ColourCodes::kEscape.
  const std::uint8_t* codeRow(int py) const { return codes_.data() + std::size_t(py) * columns_; }
  const ColourCodes& colourCodes() const { return table_; }
  Colour escapedColour(int px, int py) const {
    return wide_[std::size_t(py) * columns_ + std::size_t(px)];
  }

  // Changes are tracked in blocks of kBlock x kBlock pixels, so that a front end showing the
  // surface converts only the blocks that changed.
  static constexpr int kBlockShift = 3;
  static constexpr int kBlock = 1 << kBlockShift;

  // Calls each(rect) for every run of neighbouring changed blocks in a row of blocks, top to
  // bottom and left to right, each clipped to the surface; then forgets the changes. Returns the
  // bounding rectangle of them all (empty when nothing changed).
  template <typename Each>
  PixelRect takeDirtyRuns(Each&& each);

  // The blocks changed since the last call, as one bounding rectangle; resets them.
  PixelRect takeDirty() {
    return takeDirtyRuns([](const PixelRect&) {});
  }

  // Pacing: every operation adds its cost; once the total reaches the limit, onLimit runs (and
  // is expected to move the limit on).
  void setCosts(const OperationCosts& costs) { costs_ = costs; }
  void setChargeLimit(std::uint64_t limit, void (*onLimit)(void*), void* context) {
    const std::uint64_t now = charged();
    limit_ = limit;
    onLimit_ = onLimit;
    limitContext_ = context;
    arm(now);
  }
  void charge(std::uint64_t cost) const {
    // What is left before the limit, counted down: one subtraction and its sign on every call.
    left_ -= std::int64_t(cost);
    if (left_ <= 0) [[unlikely]]
      reachLimit();
  }
  std::uint64_t charged() const { return reachedAt_ - std::uint64_t(left_); }

 private:
  // Whether (x, y) in the current unit lies on a pixel, and which: floor(x / unit), likewise y.
  bool pixelOf(float x, float y, std::uint64_t& px, std::uint64_t& py) const {
    const double fx = x * perUnit_, fy = y * perUnit_;
#if defined(__x86_64__)
    // Truncation is the floor where fx >= 0, and NaN or a value beyond the range becomes
    // INT64_MIN, which as unsigned no width reaches; the minimum's sign takes out (-1, 0), which
    // truncates to 0. NaN in fx fails that test, NaN in fy the row's.
    px = std::uint64_t(_mm_cvttsd_si64(_mm_set_sd(fx)));
    py = std::uint64_t(_mm_cvttsd_si64(_mm_set_sd(fy)));
    return (std::min(fx, fy) >= 0.0) & (px < columns_) & (py < rows_);
#else
    if (!(fx >= 0.0 && fx < double(width_) && fy >= 0.0 && fy < double(height_))) return false;
    px = std::uint64_t(fx);
    py = std::uint64_t(fy);
    return true;
#endif
  }
  Colour colourUnder(float x, float y) const {
    std::uint64_t px, py;
    if (pixelOf(x, y, px, py)) [[likely]]
      return colourAt(py * columns_ + px);
    return kOutside;
  }
  [[gnu::noinline]] Colour readAtLimit(float x, float y) const;
  // The reads of readRow that reach no limit, charged already.
  void readFree(long x0, float y, int n, Colour* out) const;
  Colour colourAt(std::size_t at) const {
    const std::uint8_t code = codes_[at];
    if (code == ColourCodes::kEscape) [[unlikely]]
      return wide_[at];
    return table_.colourOf(code);
  }
  void putCode(std::uint64_t px, std::uint64_t py, std::uint8_t code, Colour colour) {
    const std::size_t at = std::size_t(py) * columns_ + px;
    codes_[at] = code;
    if (code == ColourCodes::kEscape) [[unlikely]]
      wide_[at] = colour;
    markBlock(px, py);
  }
  void markBlock(std::uint64_t px, std::uint64_t py) {
    // One byte store: the block flags are the only change tracking on the plot's path.
    blocks_[std::size_t(py >> kBlockShift) * blocksWide_ + (px >> kBlockShift)] = kDrawnDirty;
  }
  // plot's other cases: a colour off the palette, a wider pen.
  [[gnu::noinline]] void plotOther(std::uint64_t px, std::uint64_t py, Colour colour);
  [[gnu::noinline]] void plotWithPen(float x, float y, Colour colour);
  // The code that colour is drawn with; when it is kEscape, the full-width plane exists after.
  std::uint8_t codeForDrawing(Colour colour);
  // Pixels [at, at + n) take the colour whose code is `code`.
  void fillRun(std::size_t at, std::size_t n, std::uint8_t code, Colour colour);
  [[gnu::noinline, gnu::cold]] void reachLimit() const;
  // Starts the countdown to the limit from `charged`; at most INT64_MAX at a time.
  void arm(std::uint64_t charged) const;
  void stampPen(float px, float py, Colour colour);
  void stampAtPixel(int cx, int cy, std::uint8_t code, Colour colour);
  void markDirty(int x0, int y0, int x1, int y1);

  int width_, height_;
  // The same as unsigned 64-bit values; columns_ is also the number of codes per row.
  std::uint64_t columns_, rows_;
  double twipsPerPixel_;
  ScaleMode mode_ = ScaleMode::twips;
  double unit_;
  // 1 / unit_, rounded up: a coordinate that is an exact multiple of the unit then never lands
  // in the pixel before, and a multiply stands in for a divide on every plot.
  double perUnit_;
  int pen_ = 1;
  // For a pen of width N: row offsets penLo_..penHi_ from the centre pixel, and for each row the
  // column offsets it covers.
  int penLo_ = 0, penHi_ = 0;
  std::array<std::int16_t, kMaxPenWidth> spanLo_{}, spanHi_{};
  Colour background_ = 0;
  ColourCodes table_;
  ZeroedBytes codes_;
  // Colour values of the pixels whose code is kEscape; empty until a colour finds no code.
  std::vector<Colour> wide_;
  // One byte per block, row by row: 1 when a pixel in it changed since the last takeDirtyRuns.
  std::size_t blocksWide_ = 0;
  // Per block: kDirty, changed since the last takeDirtyRuns; kDrawn, drawn on since the last
  // clear. A clear with the colour the last one had changes only the blocks drawn on since: the
  // others show that colour already (a new surface counts as cleared black), so the first frame
  // of a tick converts nothing it need not, however large the screen.
  static constexpr std::uint8_t kDirty = 1, kDrawn = 2, kDrawnDirty = 3;
  std::vector<std::uint8_t> blocks_;
  Colour clearedWith_ = 0;

  OperationCosts costs_{};
  // charged() is reachedAt_ - left_: the total at which left_ reaches 0, less what is left.
  mutable std::int64_t left_ = INT64_MAX;
  mutable std::uint64_t reachedAt_ = INT64_MAX;
  std::uint64_t limit_ = UINT64_MAX;
  void (*onLimit_)(void*) = nullptr;
  void* limitContext_ = nullptr;
};

template <typename Each>
PixelRect FramebufferSurface::takeDirtyRuns(Each&& each) {
  PixelRect all{width_, height_, 0, 0};
  const int blocksWide = int(blocksWide_);
  const int blocksHigh = int(blocks_.size()) / (blocksWide ? blocksWide : 1);
  for (int by = 0; by < blocksHigh; ++by) {
    std::uint8_t* row = blocks_.data() + std::size_t(by) * blocksWide_;
    const int y0 = by << kBlockShift, y1 = y0 + kBlock < height_ ? y0 + kBlock : height_;
    for (int bx = 0; bx < blocksWide;) {
      if (!(row[bx] & kDirty)) {
        ++bx;
        continue;
      }
      const int start = bx;
      // Shown now; whether it was drawn on since the last clear is kept.
      while (bx < blocksWide && (row[bx] & kDirty))
        row[bx++] &= kDrawn;
      const int x0 = start << kBlockShift,
                x1 = bx << kBlockShift < width_ ? bx << kBlockShift : width_;
      each(PixelRect{x0, y0, x1, y1});
      if (x0 < all.x0) all.x0 = x0;
      if (y0 < all.y0) all.y0 = y0;
      if (x1 > all.x1) all.x1 = x1;
      if (y1 > all.y1) all.y1 = y1;
    }
  }
  return all.empty() ? PixelRect{} : all;
}

}  // namespace stereo
