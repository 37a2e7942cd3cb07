// A frame's changes on one output, as few rectangles as one frame may send: bounded by a constant,
// however large the output and however scattered the dots.
#pragma once

#include <cstddef>
#include <vector>

#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {

class DamageBands {
 public:
  // Changes are kept per band of kRow output rows: the span from the leftmost to the rightmost
  // change in it.
  static constexpr int kRow = 8;

  // For an output of this size; what was added is dropped. Allocates only when it grows.
  void reset(int width, int height);
  // A changed rectangle, in output pixels (clipped to the output).
  void add(const PixelRect& r);
  bool empty() const { return first_ > last_; }

  // The rectangles that cover everything added since the last call, at most `limit` of them
  // (at least 1), to `each`; then empty. Bands of rows with the same span go out as one
  // rectangle; where that still gives more than `limit`, the output's rows are taken in `limit`
  // equal groups, each as the bounding box of its changes.
  template <typename Each>
  void take(std::size_t limit, Each&& each);

 private:
  struct Span {
    int x0, x1;  // x0 >= x1: nothing changed in the band
  };
  PixelRect bandRect(int b, const Span& s) const {
    return PixelRect{s.x0, b * kRow, s.x1, b * kRow + kRow < height_ ? b * kRow + kRow : height_};
  }

  int width_ = 0, height_ = 0;
  std::vector<Span> bands_;
  int first_ = 1, last_ = 0;  // the bands that may hold changes
};

template <typename Each>
void DamageBands::take(std::size_t limit, Each&& each) {
  if (empty()) return;
  if (limit < 1) limit = 1;
  // Runs of bands with the same span, counted first.
  std::size_t runs = 0;
  for (int b = first_; b <= last_; ++b) {
    const Span& s = bands_[std::size_t(b)];
    if (s.x0 >= s.x1) continue;
    const Span* above = b > first_ ? &bands_[std::size_t(b) - 1] : nullptr;
    if (!above || above->x0 != s.x0 || above->x1 != s.x1) ++runs;
  }
  if (runs <= limit) {
    PixelRect run{};
    for (int b = first_; b <= last_; ++b) {
      const Span s = bands_[std::size_t(b)];
      bands_[std::size_t(b)] = Span{width_, 0};
      if (s.x0 >= s.x1) {
        if (!run.empty()) each(run);
        run = PixelRect{};
        continue;
      }
      const PixelRect r = bandRect(b, s);
      if (!run.empty() && run.x0 == r.x0 && run.x1 == r.x1 && run.y1 == r.y0) {
        run.y1 = r.y1;
      } else {
        if (!run.empty()) each(run);
        run = r;
      }
    }
    if (!run.empty()) each(run);
  } else {
    const int count = int(bands_.size());
    const int per = (count + int(limit) - 1) / int(limit);
    for (int g = first_ / per * per; g <= last_; g += per) {
      PixelRect box{width_, height_, 0, 0};
      for (int b = g; b < g + per && b < count; ++b) {
        const Span s = bands_[std::size_t(b)];
        bands_[std::size_t(b)] = Span{width_, 0};
        if (s.x0 >= s.x1) continue;
        const PixelRect r = bandRect(b, s);
        box = PixelRect{r.x0 < box.x0 ? r.x0 : box.x0, r.y0 < box.y0 ? r.y0 : box.y0,
                        r.x1 > box.x1 ? r.x1 : box.x1, r.y1 > box.y1 ? r.y1 : box.y1};
      }
      if (!box.empty()) each(box);
    }
  }
  first_ = 1;
  last_ = 0;
}

}  // namespace stereo
