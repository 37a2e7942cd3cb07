// The module's --fps corner: frames shown per second and the CPU load of the process, measured
// over each second and drawn over the picture in the window (never into the drawing surface,
// which the scenes read back).
#pragma once

#include <cstdint>
#include <functional>

#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {

class FpsOverlay {
 public:
  // The box's fill, a grey that no scene uses.
  static constexpr std::uint8_t kBoxGrey = 40;

  explicit FpsOverlay(std::int64_t now);

  // A picture went to the screen.
  void frameShown() { ++frames_; }

  // When the figures are next worked out (monotonic nanoseconds).
  std::int64_t nextUpdate() const { return nextUpdate_; }

  // Works the figures out when a second has passed; true when the text changed.
  bool update(std::int64_t now);

  // Where the box lies in a window of this height: its bottom-left corner.
  PixelRect box(int windowHeight) const;

  // Paints the box and its two lines, in window coordinates, with fill(rectangle, colour value).
  void draw(int windowHeight,
            const std::function<void(const PixelRect&, std::uint32_t)>& fill) const;

 private:
  std::int64_t since_, nextUpdate_;
  std::int64_t cpuSince_;
  long frames_ = 0;
  char lines_[2][16] = {"FPS:   0.0", "Load:   0.0%"};
};

}  // namespace stereo
