// The frame of a strip scene: a fresh 4000-dot field, the bands of dots 1..N, the guide dots.
#pragma once

#include "engine/dot_field.hpp"
#include "scenes/strip/strip_pass.hpp"

namespace stereo {

// The sizes a row mapping is written in: SH, P and M of the tick.
struct StripFrame {
  double SH;  // surfaceHeight
  double P;   // periodDivisor
  double M;   // tileDivisor
};

inline StripFrame stripFrameOf(const Tick& tick) {
  return {tick.state.surfaceHeight, tick.periodDivisor, double(tick.state.tileDivisor)};
}

// reseedField, then dots 1..count drawn in the given bands with repeat divisor M, then the guide
// dots. Dots count + 1 to 4000 are reseeded but not drawn.
template <class... RowMappings>
void drawStripScene(Tick& tick, int count, const StripBand<RowMappings>&... bands) {
  reseedField(tick);
  drawStripBands(tick, count, double(tick.state.tileDivisor), bands...);
  drawGuideDots(tick);
}

// The field over the whole height: dots 1..4000, one band on rows dotY * M.
inline void drawWholeHeightBand(Tick& tick, const StretchFunction& stretch) {
  const double M = stripFrameOf(tick).M;
  drawStripBands(tick, 4000, M, StripBand{[=](double dotY) { return dotY * M; }, stretch});
}

// The field in two halves: dots 1..2000, the top half on rows dotY * M / 2, then the bottom half
// from SH / P * M / 2.
inline void drawTwoHalves(Tick& tick, const StretchFunction& top, const StretchFunction& bottom) {
  const auto [SH, P, M] = stripFrameOf(tick);
  drawStripBands(tick, 2000, M, StripBand{[=](double dotY) { return dotY * M / 2; }, top},
                 StripBand{[=](double dotY) { return SH / P * M / 2 + dotY * M / 2; }, bottom});
}

}  // namespace stereo
