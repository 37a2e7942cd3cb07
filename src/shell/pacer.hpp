// The window's pacer: every surface operation and yield is charged a fixed build time, and a
// frame of it is drawn for every refresh of the display the picture is shown on.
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

// Charged time between two pictures shown where the platform keeps no refresh of its own (about
// 60 per second).
inline constexpr std::uint64_t kFrameTime = 16'000'000;

// The refresh period of a display whose rate nothing states, 60 Hz.
inline constexpr std::int64_t kDefaultRefreshPeriod = 16'666'667;

// The refresh period of a display mode, in ns: its dot clock (Hz) over the whole lines and frames,
// each line twice for doublescan, half the lines per refresh for interlace (a field each); 0 for a
// mode that states none.
inline std::int64_t modeRefreshPeriod(unsigned long dotClock, unsigned hTotal, unsigned vTotal,
                                      bool doubleScan, bool interlace) {
  if (dotClock == 0 || hTotal == 0 || vTotal == 0) return 0;
  double lines = double(vTotal);
  if (doubleScan) lines *= 2;
  if (interlace) lines /= 2;
  return std::int64_t(double(hTotal) * lines * 1e9 / double(dotClock) + 0.5);
}

// The most drawing time a late frame makes up beyond its own: a longer stall (a machine too slow
// for the pace) is taken as given instead of hurried through.
inline constexpr std::int64_t kMaxLag = 2 * std::int64_t(kFrameTime);

// Frames are shown at the display's refreshes, and each frame charges the drawing time of the
// refreshes since the frame before: the pictures build as fast in wall-clock time at 60 Hz as at
// 144 Hz, a frame per refresh. A frame that missed refreshes makes up their drawing, up to
// kMaxLag.
inline std::uint64_t frameCharge(std::uint64_t refreshes, std::int64_t period) {
  const std::uint64_t most = 1 + std::uint64_t(kMaxLag / period);
  return (refreshes < most ? refreshes : most) * std::uint64_t(period);
}

// The refreshes of a display that does not tell of them, counted on the clock at whole periods
// from the moment its pictures began drawing.
class RefreshTimer {
 public:
  void restart(std::int64_t now, std::int64_t period) {
    start_ = now;
    period_ = period;
    counted_ = 0;
  }
  std::int64_t period() const { return period_; }
  // When the next refresh falls.
  std::int64_t next() const { return start_ + (counted_ + 1) * period_; }
  // The refreshes that have fallen since the last call (0 before next()).
  std::uint64_t take(std::int64_t now) {
    if (now < next()) return 0;
    const std::int64_t fallen = (now - start_) / period_;
    const std::int64_t n = fallen - counted_;
    counted_ = fallen;
    return std::uint64_t(n);
  }

 private:
  std::int64_t start_ = 0, period_ = kDefaultRefreshPeriod, counted_ = 0;
};

}  // namespace stereo
