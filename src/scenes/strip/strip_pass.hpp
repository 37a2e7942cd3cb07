// The strip pass: one dot repeated across its row with a stretch that depends on its height.
//
// Vocabulary shared by every strip-drawn field (ramps, reliefs, wireframes, the six-band scaled
// tile and the overlay scenes):
//   band            one call of stripPass per dot: a row mapping and a stretch function
//   row mapping Y   the row the dot is drawn on, computed by the caller from dotY, SH, P and M
//   stretch factor  s, from the stretch function; repeats lie (SW / D) * s apart
//   relative height v = dotY * P / SH, the dot's height inside the first tile, 0 <= v < 1
//   repeat divisor  D; unstretched repeats lie SW / D apart
//   repeat index    k = 0, 1, 2, ...
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/dot_field.hpp"
#include "engine/tick.hpp"

namespace stereo {

// A stretch function: one of a few fixed forms with an amplitude. It is a plain value, so a band
// costs no allocation and no virtual call. Every form keeps its order of evaluation as written:
// v = (dotY * P) / SH, the sine or cosine first, then the amplitude, then + 1; and the constant is
// the number 3.14, not pi, so the curves do not quite close at v = 1.
class StretchFunction {
 public:
  enum class Form : std::uint8_t {
    constant,          // C
    risingRamp,        // A * v + 1
    fallingRamp,       // A * (1 - v) + 1
    sineArch,          // A * sin(3.14 * v) + 1
    mirroredSineArch,  // A * sin(3.14 * (1 - v)) + 1
    cosine,            // A * cos(3.14 * v) + 1
    mirroredCosine,    // A * cos(3.14 * (1 - v)) + 1
    lowerBandWave,     // A * sin(3.14 * w) + 1, w = ((1 - dotY) * P) / SH
  };

  static constexpr StretchFunction constant(double c) { return {Form::constant, c}; }
  static constexpr StretchFunction risingRamp(double a) { return {Form::risingRamp, a}; }
  static constexpr StretchFunction fallingRamp(double a) { return {Form::fallingRamp, a}; }
  static constexpr StretchFunction sineArch(double a) { return {Form::sineArch, a}; }
  static constexpr StretchFunction mirroredSineArch(double a) {
    return {Form::mirroredSineArch, a};
  }
  static constexpr StretchFunction cosine(double a) { return {Form::cosine, a}; }
  static constexpr StretchFunction mirroredCosine(double a) { return {Form::mirroredCosine, a}; }
  // Scene 25's lower band: 1 is taken from the dot's position dotY itself, not from v, so the
  // sine runs over (nearly) -1..0 and the band becomes a hollow below 1 instead of an arch.
  static constexpr StretchFunction lowerBandWave(double a) { return {Form::lowerBandWave, a}; }

  constexpr Form form() const { return form_; }
  // The amplitude A, or the value C of a constant.
  constexpr double amplitude() const { return a_; }

  // The stretch factor of a dot at height dotY in the first tile, on a surface SH high with the
  // period divisor P.
  double factor(double dotY, double P, double SH) const {
    constexpr double c = 3.14;  // the number 3.14: the relief ends are meant to be slightly open
    switch (form_) {
      case Form::constant:
        return a_;
      case Form::risingRamp:
        return a_ * (dotY * P / SH) + 1;
      case Form::fallingRamp:
        return a_ * (1 - dotY * P / SH) + 1;
      case Form::sineArch:
        return a_ * std::sin(c * (dotY * P / SH)) + 1;
      case Form::mirroredSineArch:
        return a_ * std::sin(c * (1 - dotY * P / SH)) + 1;
      case Form::cosine:
        return a_ * std::cos(c * (dotY * P / SH)) + 1;
      case Form::mirroredCosine:
        return a_ * std::cos(c * (1 - dotY * P / SH)) + 1;
      case Form::lowerBandWave:
        return a_ * std::sin(c * ((1 - dotY) * P / SH)) + 1;
    }
    return a_;
  }

 private:
  constexpr StretchFunction(Form form, double a) : form_(form), a_(a) {}

  Form form_;
  double a_;
};

// Draws one band of dot i: repeats k = 0, 1, ... at x = (dotX + k * SW / D) * s on row Y, from the
// left edge while x < SW, in the dot's colour with the current pen (the caller sets the pen), then
// yields once. s comes from F at the dot's copy-1 height; SW, SH and P are the tick's. A pass
// whose s or D is not positive would never reach the right edge; it plots nothing and yields.
void stripPass(Tick& tick, int i, double Y, const StretchFunction& F, double D);

// A band of a strip field: a row mapping (a callable taking dotY and giving the row Y; it keeps
// its formula's order of evaluation) and the band's stretch function.
template <class RowMapping>
struct StripBand {
  RowMapping row;
  StretchFunction stretch;
};
template <class RowMapping>
StripBand(RowMapping, StretchFunction) -> StripBand<RowMapping>;

// The usual strip field: for dots i = 1 to count, the pen set to dotSize(i) once, then the bands
// in the order given, each one stripPass with repeat divisor D.
template <class... RowMappings>
void drawStripBands(Tick& tick, int count, double D, const StripBand<RowMappings>&... bands) {
  for (int i = 1; i <= count; ++i) {
    setPenForDot(tick, i);
    const double dotY = tick.state.dotY[i][1];
    // A comma fold runs the bands strictly left to right.
    (stripPass(tick, i, bands.row(dotY), bands.stretch, D), ...);
  }
}

}  // namespace stereo
