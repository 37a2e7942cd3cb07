// The strip pass and its stretch functions.
#include "scenes/strip/strip_pass.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.hpp"

namespace stereo {
namespace {

using testing::Op;
using testing::plotOp;
using testing::SceneBench;
using testing::yieldOp;
using F = StretchFunction;

// One pass of dot 1 on a 120 x 60 surface (SW / 6 = 20), with colour index 12.
std::vector<Op> onePass(double dotX, const F& f, double D = 6, double dotY = 0, double row = 7) {
  SceneBench bench;
  bench.setDot(1, dotX, dotY, 12);
  Tick tick = bench.tick();
  stripPass(tick, 1, row, f, D);
  return bench.log;
}

std::vector<Op> expectedPass(const std::vector<float>& xs, float row = 7) {
  std::vector<Op> ops;
  for (float x : xs)
    ops.push_back(plotOp(x, row, palette16(12)));
  ops.push_back(yieldOp());
  return ops;
}

struct RepeatCase {
  const char* what;
  double dotX;
  F f;
  double D;
  std::vector<float> xs;
};

// The pass plots left to right while x < SW, never sets the pen and yields exactly once.
TEST(StripPass, RepeatsAcrossTheRowUpToTheRightEdge) {
  const std::vector<RepeatCase> cases = {
      {"flat, first repeat at 0", 0, F::constant(1), 6, {0, 20, 40, 60, 80, 100}},
      {"flat, dot at the tile's right side",
       19.5,
       F::constant(1),
       6,
       {19.5f, 39.5f, 59.5f, 79.5f, 99.5f, 119.5f}},
      {"1.6, dotX below SW/8: four repeats",
       14.9,
       F::constant(1.6),
       6,
       {float(14.9 * 1.6), float(34.9 * 1.6), float(54.9 * 1.6), float(74.9 * 1.6)}},
      {"1.6, dotX above SW/8: three repeats",
       15.1,
       F::constant(1.6),
       6,
       {float(15.1 * 1.6), float(35.1 * 1.6), float(55.1 * 1.6)}},
      {"0.8, dotX below SW/12: eight repeats",
       9.9,
       F::constant(0.8),
       6,
       {float(9.9 * 0.8), float(29.9 * 0.8), float(49.9 * 0.8), float(69.9 * 0.8),
        float(89.9 * 0.8), float(109.9 * 0.8), float(129.9 * 0.8), float(149.9 * 0.8)}},
      {"0.8, dotX above SW/12: seven repeats",
       10.1,
       F::constant(0.8),
       6,
       {float(10.1 * 0.8), float(30.1 * 0.8), float(50.1 * 0.8), float(70.1 * 0.8),
        float(90.1 * 0.8), float(110.1 * 0.8), float(130.1 * 0.8)}},
      {"1.5, fifth repeat lands exactly on SW", 0, F::constant(1.5), 6, {0, 30, 60, 90}},
      {"divisor 4", 1, F::constant(1), 4, {1, 31, 61, 91}},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(onePass(c.dotX, c.f, c.D), expectedPass(c.xs));
  }
}

// The factor comes from the dot's copy-1 height and stretches every repeat, the first included.
TEST(StripPass, StretchesByTheFactorAtTheDotsHeight) {
  // v = 5 * 6 / 60 = 0.5: a rising ramp of 0.6 gives 1.3.
  const double s = 0.6 * (5.0 * 6 / 60) + 1;
  EXPECT_EQ(
      onePass(2, F::risingRamp(0.6), 6, 5, 33),
      expectedPass({float(2 * s), float(22 * s), float(42 * s), float(62 * s), float(82 * s)}, 33));
}

// A factor or divisor that is not positive could never reach the right edge.
TEST(StripPass, NonPositiveFactorOrDivisorEndsThePassAtOnce) {
  for (const auto& [f, D] : {std::pair{F::constant(0), 6.0}, std::pair{F::constant(-1), 6.0},
                             std::pair{F::constant(1), 0.0}, std::pair{F::constant(1), -6.0}}) {
    EXPECT_EQ(onePass(3, f, D), expectedPass({}));
  }
}

TEST(StripPass, UsesTheTicksPeriodDivisorForTheRelativeHeight) {
  SceneBench bench;
  bench.setDot(1, 0, 5, 12);
  Tick tick = bench.tick();
  tick.periodDivisor = 12;  // v = 5 * 12 / 60 = 1: the factor is 2
  stripPass(tick, 1, 0, F::risingRamp(1), 6);
  EXPECT_EQ(bench.log, expectedPass({0, 40, 80}, 0));
}

struct FormCase {
  const char* what;
  F f;
  double v;
  double expected;
  double tolerance;
};

// The forms on a surface 16200 high with P = 6 (v = dotY * 6 / 16200), amplitude multiplying
// before 1 is added. Near v = 1 the sines and cosines use 3.14, not pi: sin(3.14) = 0.0015927 and
// cos(3.14) = -0.9999987, so the arches stay open. A pi would miss these by over 1e-6.
TEST(StretchFunction, FormsFollowTheirFormulasWithTheConstant314) {
  const double sin314 = 0.0015926529164868282, cos314 = -0.99999873172753953;
  const std::vector<FormCase> cases = {
      {"constant", F::constant(1.6), 0.3, 1.6, 0},
      {"rising ramp, top", F::risingRamp(0.6), 0, 1, 0},
      {"rising ramp, middle", F::risingRamp(0.6), 0.5, 1.3, 1e-15},
      {"falling ramp, top", F::fallingRamp(0.8), 0, 1.8, 0},
      {"falling ramp, quarter", F::fallingRamp(0.8), 0.25, 1.6, 1e-15},
      {"sine arch, top", F::sineArch(0.5), 0, 1, 0},
      {"sine arch, middle", F::sineArch(0.5), 0.5, 1 + 0.5 * 0.99999968293183462, 1e-15},
      {"sine arch, open at the bottom", F::sineArch(0.9), 1, 1 + 0.9 * sin314, 1e-15},
      {"mirrored sine, open at the top", F::mirroredSineArch(0.5), 0, 1 + 0.5 * sin314, 1e-15},
      {"mirrored sine, bottom", F::mirroredSineArch(0.5), 1, 1, 0},
      {"cosine, top", F::cosine(0.2), 0, 1.2, 0},
      {"cosine, open at the bottom", F::cosine(0.2), 1, 1 + 0.2 * cos314, 1e-15},
      {"mirrored cosine, open at the top", F::mirroredCosine(0.2), 0, 1 + 0.2 * cos314, 1e-15},
      {"mirrored cosine, bottom", F::mirroredCosine(0.2), 1, 1.2, 0},
  };
  const double SH = 16200;
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    const double dotY = c.v * SH / 6;
    EXPECT_NEAR(c.f.factor(dotY, 6, SH), c.expected, c.tolerance);
  }
}

// The relative height is (dotY * P) / SH: for dotY 7 on a surface 60 high this is 0.7, while
// dotY * (P / SH) gives 0.7000000000000001 and factors one step off.
TEST(StretchFunction, RelativeHeightIsFormedLeftToRight) {
  EXPECT_EQ(F::risingRamp(1).factor(7, 6, 60), 1.7);
  EXPECT_EQ(F::fallingRamp(1).factor(7, 6, 60), 1.3);
}

// Scene 25's lower band subtracts 1 from dotY itself: w = ((1 - dotY) * P) / SH runs from just
// above 0 down towards -1, so the band is a hollow that reaches 0.8 in its middle.
TEST(StretchFunction, LowerBandWaveIsAHollowBelowOne) {
  const double SH = 16200;  // 1080 pixels in twips; the band's dots have dotY in [0, 2700)
  const F f = F::lowerBandWave(0.2);
  EXPECT_GT(f.factor(0, 6, SH), 1);
  EXPECT_LT(f.factor(0, 6, SH), 1 + 1e-3);
  EXPECT_EQ(f.factor(1, 6, SH), 1);
  for (double dotY : {1.5, 10.0, 675.0, 2025.0, 2699.0}) {
    SCOPED_TRACE(dotY);
    EXPECT_LT(f.factor(dotY, 6, SH), 1);
  }
  // The middle of the band: w = (1 - 1350) * 6 / 16200 = -0.49963, sin(3.14 w) = -0.99999.
  EXPECT_NEAR(f.factor(1350, 6, SH), 0.8, 1e-4);
  EXPECT_NEAR(f.factor(2699.9, 6, SH), 1, 2e-3);
}

}  // namespace
}  // namespace stereo
