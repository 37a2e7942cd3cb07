// The software drawing surface: a buffer of colour values, one per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shell/surface.hpp"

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
class FramebufferSurface final : public DrawingSurface {
 public:
  static constexpr int kMaxPenWidth = 255;
  static constexpr double kDefaultTwipsPerPixel = 15.0;

  FramebufferSurface(int width, int height, double twipsPerPixel = kDefaultTwipsPerPixel);

  double scaleWidth() const override { return width_ * unit_; }
  double scaleHeight() const override { return height_ * unit_; }
  void setScaleMode(ScaleMode mode) override;
  void setPenWidth(int width) override;
  void setBackgroundColor(Colour colour) override { background_ = std::uint32_t(colour); }
  void clear() override;

  void plot(float x, float y, Colour colour) override {
    if (pen_ == 1) {
      const double fx = x * perUnit_, fy = y * perUnit_;
      // Written so that NaN fails too.
      if (fx >= 0.0 && fx < widthD_ && fy >= 0.0 && fy < heightD_) {
        put(int(fx), int(fy), std::uint32_t(colour));
      }
    } else {
      stampPen(float(x * perUnit_), float(y * perUnit_), std::uint32_t(colour));
    }
    // Charged after drawing, so that a frame shown from here already holds this dot.
    charge(costs_.plot);
  }

  void drawLine(float x1, float y1, float x2, float y2, Colour colour) override;
  void fillBox(float x1, float y1, float x2, float y2, Colour colour) override;

  Colour readPixel(float x, float y) const override {
    charge(costs_.read);
    const double fx = x * perUnit_, fy = y * perUnit_;
    if (fx >= 0.0 && fx < widthD_ && fy >= 0.0 && fy < heightD_) {
      return Colour(pixels_[std::size_t(int(fy)) * std::size_t(width_) + std::size_t(int(fx))]);
    }
    return kOutside;
  }

  // The buffer, row by row from the top; each entry red + 256 * green + 65536 * blue.
  int width() const { return width_; }
  int height() const { return height_; }
  double twipsPerPixel() const { return twipsPerPixel_; }
  ScaleMode scaleMode() const { return mode_; }
  int penWidth() const { return pen_; }
  const std::uint32_t* pixels() const { return pixels_.data(); }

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
    limit_ = limit;
    onLimit_ = onLimit;
    limitContext_ = context;
  }
  void charge(std::uint64_t cost) const {
    charged_ += cost;
    if (charged_ >= limit_) [[unlikely]]
      reachLimit();
  }
  std::uint64_t charged() const { return charged_; }

 private:
  void put(int px, int py, std::uint32_t colour) {
    pixels_[std::size_t(py) * std::size_t(width_) + std::size_t(px)] = colour;
    // One byte store: the block flags are the only change tracking on the plot's path.
    blocks_[std::size_t(py >> kBlockShift) * std::size_t(blocksWide_) +
            std::size_t(px >> kBlockShift)] = 1;
  }
  [[gnu::noinline, gnu::cold]] void reachLimit() const { onLimit_(limitContext_); }
  void stampPen(float px, float py, std::uint32_t colour);
  void stampAtPixel(int cx, int cy, std::uint32_t colour);
  void markDirty(int x0, int y0, int x1, int y1);

  int width_, height_;
  double widthD_, heightD_;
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
  std::uint32_t background_ = 0;
  std::vector<std::uint32_t> pixels_;
  // One byte per block, row by row: 1 when a pixel in it changed since the last takeDirtyRuns.
  int blocksWide_ = 0;
  std::vector<std::uint8_t> blocks_;

  OperationCosts costs_{};
  mutable std::uint64_t charged_ = 0;
  std::uint64_t limit_ = UINT64_MAX;
  void (*onLimit_)(void*) = nullptr;
  void* limitContext_ = nullptr;
};

template <typename Each>
PixelRect FramebufferSurface::takeDirtyRuns(Each&& each) {
  PixelRect all{width_, height_, 0, 0};
  const int blocksHigh = int(blocks_.size()) / (blocksWide_ ? blocksWide_ : 1);
  for (int by = 0; by < blocksHigh; ++by) {
    std::uint8_t* row = blocks_.data() + std::size_t(by) * std::size_t(blocksWide_);
    const int y0 = by << kBlockShift, y1 = y0 + kBlock < height_ ? y0 + kBlock : height_;
    for (int bx = 0; bx < blocksWide_;) {
      if (!row[bx]) {
        ++bx;
        continue;
      }
      const int start = bx;
      while (bx < blocksWide_ && row[bx])
        row[bx++] = 0;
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
