// Relief scenes 24 to 31: sine and cosine stretches, always with the constant 3.14. The lower
// band of scene 31 starts at SH / 2, those of scenes 24 and 25 at SH / P * M / 2.
#include "scenes/strip/reliefs.hpp"

#include "scenes/strip/strip_scene.hpp"

namespace stereo {

using F = StretchFunction;

namespace {

// Scenes 26 to 30: one band over the whole height.
void wholeHeight(Tick& tick, const StretchFunction& f) {
  reseedField(tick);
  drawWholeHeightBand(tick, f);
  drawGuideDots(tick);
}

// Scenes 24 and 25: the top half, then the bottom half from SH / P * M / 2.
void twoHalves(Tick& tick, const StretchFunction& top, const StretchFunction& bottom) {
  reseedField(tick);
  drawTwoHalves(tick, top, bottom);
  drawGuideDots(tick);
}

}  // namespace

// Two arches: 1, 1.5, nearly 1, 1.5, 1 down the screen.
void scene24(Tick& tick) {
  twoHalves(tick, F::sineArch(0.5), F::mirroredSineArch(0.5));
}

// One full wave: an arch up to 1.2 in the top half, a hollow down to 0.8 in the bottom half.
void scene25(Tick& tick) {
  twoHalves(tick, F::sineArch(0.2), F::lowerBandWave(0.2));
}

// One arch, 1.5 at mid-height.
void scene26(Tick& tick) {
  wholeHeight(tick, F::sineArch(0.5));
}

// A low arch, 1.2 at mid-height.
void scene27(Tick& tick) {
  wholeHeight(tick, F::sineArch(0.2));
}

// A high arch, 1.9 at mid-height.
void scene28(Tick& tick) {
  wholeHeight(tick, F::sineArch(0.9));
}

// A smooth step: 1.2 at the top, 1 at mid-height, nearly 0.8 at the bottom.
void scene29(Tick& tick) {
  wholeHeight(tick, F::cosine(0.2));
}

// The opposite smooth step.
void scene30(Tick& tick) {
  wholeHeight(tick, F::mirroredCosine(0.2));
}

// A smooth trough: 1.2, nearly 0.8 at mid-height, 1.2.
void scene31(Tick& tick) {
  const auto [SH, P, M] = stripFrameOf(tick);
  (void)P;  // the lower band starts at SH / 2
  drawStripScene(
      tick, 2000, StripBand{[=](double dotY) { return dotY * M / 2; }, F::cosine(0.2)},
      StripBand{[=](double dotY) { return SH / 2 + dotY * M / 2; }, F::mirroredCosine(0.2)});
}

}  // namespace stereo
