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

  double scaleWidth() const override { return width_ * double(unit_); }
  double scaleHeight() const override { return height_ * double(unit_); }
  void setScaleMode(ScaleMode mode) override;
  void setPenWidth(int width) override;
  void setBackgroundColor(Colour colour) override { background_ = std::uint32_t(colour); }
  void clear() override;

  void plot(float x, float y, Colour colour) override {
    charge(costs_.plot);
    if (pen_ == 1) {
      float fx = x / unit_, fy = y / unit_;
      // Written so that NaN fails too.
      if (fx >= 0.0f && fx < widthF_ && fy >= 0.0f && fy < heightF_) {
        put(int(fx), int(fy), std::uint32_t(colour));
      }
      return;
    }
    stampPen(x / unit_, y / unit_, std::uint32_t(colour));
  }

  void drawLine(float x1, float y1, float x2, float y2, Colour colour) override;
  void fillBox(float x1, float y1, float x2, float y2, Colour colour) override;

  Colour readPixel(float x, float y) const override {
    charge(costs_.read);
    float fx = x / unit_, fy = y / unit_;
    if (fx >= 0.0f && fx < widthF_ && fy >= 0.0f && fy < heightF_) {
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

  // Changes are also tracked in blocks of kBlock x kBlock pixels, so that a front end showing
  // the surface converts only the blocks that changed.
  static constexpr int kBlockShift = 3;
  static constexpr int kBlock = 1 << kBlockShift;

  // Calls each(rect) for every run of neighbouring changed blocks in a row of blocks, top to
  // bottom and left to right, each clipped to the surface; then forgets the changes. Returns the
  // bounding rectangle of them all (empty when nothing changed).
  template <typename Each>
  PixelRect takeDirtyRuns(Each&& each);

  // The pixels changed since the last call, as one bounding rectangle; resets it.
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
    if (charged_ >= limit_) onLimit_(limitContext_);
  }
  std::uint64_t charged() const { return charged_; }

 private:
  void put(int px, int py, std::uint32_t colour) {
    pixels_[std::size_t(py) * std::size_t(width_) + std::size_t(px)] = colour;
    blocks_[std::size_t(py >> kBlockShift) * std::size_t(blocksWide_) +
            std::size_t(px >> kBlockShift)] = 1;
    if (px < dirty_.x0) dirty_.x0 = px;
    if (px >= dirty_.x1) dirty_.x1 = px + 1;
    if (py < dirty_.y0) dirty_.y0 = py;
    if (py >= dirty_.y1) dirty_.y1 = py + 1;
  }
  void stampPen(float px, float py, std::uint32_t colour);
  void stampAtPixel(int cx, int cy, std::uint32_t colour);
  void markDirty(int x0, int y0, int x1, int y1);

  int width_, height_;
  float widthF_, heightF_;
  double twipsPerPixel_;
  ScaleMode mode_ = ScaleMode::twips;
  float unit_;
  int pen_ = 1;
  // For a pen of width N: row offsets penLo_..penHi_ from the centre pixel, and for each row the
  // column offsets it covers.
  int penLo_ = 0, penHi_ = 0;
  std::array<std::int16_t, kMaxPenWidth> spanLo_{}, spanHi_{};
  std::uint32_t background_ = 0;
  std::vector<std::uint32_t> pixels_;
  PixelRect dirty_{};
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
  const PixelRect r = dirty_;
  dirty_ = {width_, height_, 0, 0};
  if (r.empty()) return {};
  const int bx0 = r.x0 >> kBlockShift, bx1 = (r.x1 - 1) >> kBlockShift;
  const int by0 = r.y0 >> kBlockShift, by1 = (r.y1 - 1) >> kBlockShift;
  for (int by = by0; by <= by1; ++by) {
    std::uint8_t* row = blocks_.data() + std::size_t(by) * std::size_t(blocksWide_);
    const int y0 = by << kBlockShift, y1 = y0 + kBlock < height_ ? y0 + kBlock : height_;
    for (int bx = bx0; bx <= bx1;) {
      if (!row[bx]) {
        ++bx;
        continue;
      }
      const int start = bx;
      while (bx <= bx1 && row[bx])
        row[bx++] = 0;
      const int x1 = bx << kBlockShift;
      each(PixelRect{start << kBlockShift, y0, x1 < width_ ? x1 : width_, y1});
    }
  }
  return r;
}

}  // namespace stereo
