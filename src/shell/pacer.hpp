// The window's pacer: every surface operation and yield is charged a fixed build time, and the
// picture is shown and wall-clock time caught up with at each frame boundary of charged time.
#pragma once

#include <cstdint>

#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {

// Charged build time, in nanoseconds. A plot and its yield together cost 10 us, so the tiled
// field of 28,800 plots builds in 0.29 s and a box-shift scene in 0.35 to 0.5 s; plots weigh more
// than yields so that the strip scenes (about six plots per yield) are seen building as well, and
// the tick's field set-up (4,800 yields with nothing to show) keeps the screen black only briefly.
inline constexpr std::uint64_t kYieldCost = 4'000;
inline constexpr OperationCosts kOperationCosts{
    .plot = 6'000,
    .line = 20'000,
    .box = 20'000,
    .read = 10,  // the falling overlays read the whole screen one pixel at a time, unshown
    .clear = 2'000'000,
};

// Charged time between two pictures shown, about 60 per second.
inline constexpr std::uint64_t kFrameTime = 16'000'000;

// When wall-clock time has run this far ahead of charged time (a machine too slow for the pace),
// the pacer takes the new lag as given instead of hurrying to make it up.
inline constexpr std::int64_t kMaxLag = 2 * std::int64_t(kFrameTime);

// Ties charged time to wall-clock time (both in nanoseconds).
class FramePacer {
 public:
  // From now on, charge c falls due at wall time now + (c - charged).
  void restart(std::uint64_t charged, std::int64_t now) {
    anchor_ = now - std::int64_t(charged);
    limit_ = nextBoundary(charged);
  }

  // At a frame boundary (charged has reached limit()): moves the limit to the next boundary and
  // returns the wall time the caller should wait for.
  std::int64_t boundary(std::uint64_t charged, std::int64_t now) {
    std::int64_t due = anchor_ + std::int64_t(charged);
    if (now - due > kMaxLag) {
      anchor_ = now - std::int64_t(charged);
      due = now;
    }
    limit_ = nextBoundary(charged);
    return due;
  }

  std::uint64_t limit() const { return limit_; }

  // Boundaries lie on whole frames of charge, so that overshoots do not add up.
  static std::uint64_t nextBoundary(std::uint64_t charged) {
    return (charged / kFrameTime + 1) * kFrameTime;
  }

 private:
  std::int64_t anchor_ = 0;
  std::uint64_t limit_ = kFrameTime;
};

}  // namespace stereo
