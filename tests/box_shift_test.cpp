// Box-shift scenes: the exact stream of boxes, plots and yields, and the stereogram they make.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dot_field.hpp"
#include "scenes/tiled/box_shift.hpp"
#include "test_support.hpp"

namespace stereo {
namespace {

using testing::Op;
using testing::SceneBench;

// Runs the scenes on a SceneBench and checks them in two ways. The first tests walk the operation
// log by index: the tiled field fills its first 58,400 entries, 800 dots with one pen op and 36
// pairs of plot and yield each, and a scene's own boxes, pens and plots follow. The later tests
// compare framebuffers, either region by region with a plain tiled field or whole pictures with
// each other. Where randomField fills the dots, its fixed seed makes the expected positions
// repeatable.
constexpr std::size_t kTiledFieldOps = 800 * (1 + 72);

// Fills dots 1 to 800 with positions inside one tile, a sixth of the surface each way, from a
// generator of its own. Equal seeds and surface sizes thus give equal fields, which the comparison
// with a plain field relies on. The draws go colour, x, y; another order would give another field
// for the same seed.
void randomField(SceneBench& b, std::uint32_t seed) {
  Random r;
  r.seed(seed);
  const double tw = b.state->surfaceWidth / 6, th = b.state->surfaceHeight / 6;
  for (int i = 1; i <= 800; ++i) {
    // For a draw in [0, 1) this gives the colours 9 to 15: 0.5 gives floor(12.5) = 12.
    const int c = int(std::floor(7 * r.nextRandom() + 9));
    const double x = r.nextRandom() * tw, y = r.nextRandom() * th;
    b.setDot(i, x, y, c);
  }
}

TEST(BoxShift, YieldsPerSceneAndTheGuideDotsClose) {
  struct Case {
    SceneRoutine scene;
    long ownYields;  // beyond the tiled field's 28,800
  };
  // Scene 3 adds up its parts: nine boxes with a yield each, nine yields for each of 800 dots,
  // nine more boxes, one extra yield and the second dot loop, 14,419 in all.
  const Case cases[] = {
      {scene1, 800},     {scene2, 800},      {scene3, 9 + 800 * 9 + 9 + 1 + 800 * 9},
      {scene4, 3200},    {scene5, 3200},     {scene6, 800 * 5},
      {scene7, 800 * 5}, {scene8, 800 * 20}, {scene9, 800 * 20}};
  for (int n = 0; n < 9; ++n) {
    SceneBench b(120, 60, 1);
    randomField(b, 5);
    Tick t = b.tick();
    cases[n].scene(t);
    EXPECT_EQ(b.count(Op::yield), 28800 + cases[n].ownYields) << "scene " << n + 1;
    // Last: pen 5 and three white dots, with no yield after them.
    const auto& log = b.log;
    // An assertion that stops the test: on a shorter log the unsigned size() - 4 below could wrap
    // round and index far outside it.
    ASSERT_GT(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4], testing::penOp(5)) << "scene " << n + 1;
    for (std::size_t k = log.size() - 3; k < log.size(); ++k) {
      EXPECT_EQ(log[k].colour, palette16(15));
    }
  }
}

TEST(BoxShift, SceneOneErasesTheCentreTileAndRedrawsItATenthOfAPeriodRight) {
  SceneBench b(120, 60, 15);
  randomField(b, 9);
  Tick t = b.tick();
  scene1(t);
  // The 120 x 60 bench at scale 15 has a surface of 1800 x 900, so w = 300 and h = 150, and the
  // erased box runs from (930, 450) to (1230, 600).
  const double w = 1800.0 / 6, h = 900.0 / 6;
  const auto& log = b.log;
  EXPECT_EQ(log[kTiledFieldOps],
            testing::boxOp(float(3.1 * w), float(3 * h), float(4.1 * w), float(4 * h)));
  for (int i = 1; i <= 3; ++i) {
    // Each dot takes three entries, pen, plot and yield, directly after the box: dot 1 starts at
    // kTiledFieldOps + 1, dot 2 at kTiledFieldOps + 4.
    const std::size_t k = kTiledFieldOps + 1 + 3 * std::size_t(i - 1);
    const SaverState& st = *b.state;
    EXPECT_EQ(log[k], testing::penOp(1));
    EXPECT_EQ(log[k + 1],
              testing::plotOp(float(st.dotX[i][1] + 3.1 * w), float(st.dotY[i][1] + 3 * h),
                              palette16(int(st.dotColor[i]))));
    EXPECT_EQ(log[k + 2].kind, Op::yield);
  }
}

TEST(BoxShift, SceneTwoNarrowsThePeriodForItsBoxAndGuideDotsButNotItsTile) {
  SceneBench b(122, 60, 1);
  randomField(b, 3);
  Tick t = b.tick();
  scene2(t);
  EXPECT_EQ(t.periodDivisor, 6.0 + 0.1);
  // The width of 122 makes the narrowed period a round 20 pixels, where a sixth of the surface
  // would be 20.33; the box is (60, 30) to (80, 40).
  const double w = 122 / 6.1, h = 10;
  EXPECT_EQ(b.log[kTiledFieldOps],
            testing::boxOp(float(3 * w), float(3 * h), float(4 * w), float(4 * h)));
  const SaverState& st = *b.state;
  // Dot 1's plot, after the box and the pen op. Its x within the tile goes in unscaled; only the
  // offset of three periods uses the narrowed one.
  EXPECT_EQ(b.log[kTiledFieldOps + 2].x1, float(st.dotX[1][1] + 3 * w));
  const auto& log = b.log;
  // The second of the three closing dots: 60 with the narrowed period, where the full one would
  // give 61.
  EXPECT_EQ(log[log.size() - 2].x1, float(122 / 6.1 * 3));
}

TEST(BoxShift, SceneThreeErasesAndFillsTheCheckerboardInItsOrder) {
  SceneBench b(120, 60, 1);
  randomField(b, 4);
  Tick t = b.tick();
  scene3(t);
  const double w = 20, h = 10;
  const auto& log = b.log;
  std::size_t k = kTiledFieldOps;
  // The column s is the outer loop and the row u the inner one, so the boxes go down a column
  // before the next begins. The first is (2, 10) to (22, 20), the second (2, 30) to (22, 40).
  for (int s = 0; s <= 2; ++s) {
    for (int u = 0; u <= 2; ++u) {
      EXPECT_EQ(log[k++], testing::boxOp(float((2 * s + 0.1) * w), float((2 * u + 1) * h),
                                         float((2 * s + 1.1) * w), float((2 * u + 2) * h)));
      EXPECT_EQ(log[k++].kind, Op::yield);
    }
  }
  EXPECT_EQ(log[k++], testing::penOp(1));
  const double x1 = b.state->dotX[1][1], y1 = b.state->dotY[1][1];
  for (int s = 0; s <= 2; ++s) {
    for (int u = 0; u <= 2; ++u) {
      EXPECT_EQ(log[k].kind, Op::plot);
      // The x and y checks read the same plot entry, so k moves on only with the y check.
      EXPECT_EQ(log[k].x1, float(x1 + (2 * s + 0.1) * w));
      EXPECT_EQ(log[k++].y1, float(y1 + (2 * u + 1) * h));
      EXPECT_EQ(log[k++].kind, Op::yield);
    }
  }
  // The even-band boxes follow the first dot loop, then one extra yield.
  k = kTiledFieldOps + 18 + 800 * 19;
  // The offset skips nine pairs of box and yield (18 entries) and 800 dots of one pen op and nine
  // pairs of plot and yield (19 each).
  EXPECT_EQ(log[k], testing::boxOp(float(1.1 * w), 0, float(2.1 * w), float(h)));
  // Nine pairs of box and yield fill k to k + 17, so this is the extra yield, and the second dot
  // loop starts right after it.
  EXPECT_EQ(log[k + 18].kind, Op::yield);
  EXPECT_EQ(log[k + 19], testing::penOp(1));
}

TEST(BoxShift, ScenesSixAndSevenWrapTheCopiesThatLeaveTheirRegion) {
  // Surface 120 px: w = 20. Scene 6 wraps copies beyond x = 120 back by 4w; scene 7 moves
  // copies at or left of 2w forward by 4w.
  struct Case {
    SceneRoutine scene;
    double x1;
    int wrapped;  // copies plotted away from X
  };
  for (const Case& c :
       {Case{scene6, 1, 4}, Case{scene6, 19, 8}, Case{scene7, 1, 4}, Case{scene7, 19, 0}}) {
    SceneBench b(120, 60, 1);
    randomField(b, 8);
    // Replaces dot 1 of the random field, so that the distance to the wrapping border is known
    // while the other dots stay random.
    b.setDot(1, c.x1, 2, 9);
    Tick t = b.tick();
    c.scene(t);
    const auto& log = b.log;
    // Dot 1's plots lie between its pen op and the next pen op.
    std::size_t k = kTiledFieldOps + 4 + 1;
    int plots = 0;
    // The yields between the plots are passed over; dot 2's pen op ends the count.
    for (; log[k].kind != Op::pen; ++k)
      plots += log[k].kind == Op::plot;
    // In scene 6 a wrapped copy is a further plot, giving 24 for x1 = 1 and 28 for x1 = 19; in
    // scene 7 the moved copy replaces the one at X, so the total stays 20.
    const int expected = c.scene == scene6 ? 20 + c.wrapped : 20;
    EXPECT_EQ(plots, expected) << "x1 " << c.x1;
    if (c.scene == scene7) {
      // The first pass of dot 1, band 1: X = 1 + (2 - 0.2) * 20 = 37 > 40? No: plotted at X + 4w.
      const float x = log[kTiledFieldOps + 5].x1;
      // The condition is X <= 2w solved for x1: 1 gives 37 and is plotted at 117, while 19 gives
      // 55 and stays there.
      EXPECT_EQ(x, float(c.x1 + (2 - 0.2 + 0) * 20 + (c.x1 <= 0.2 * 20 ? 4 * 20 : 0)));
    }
  }
}

// Share of the lit pixels in a region of the scene that match the plain tiled field displaced by
// d periods: 1 when the region is the field shifted by exactly d.
double matchShift(const FramebufferSurface& scene, const FramebufferSurface& plain, int x0, int x1,
                  int y0, int y1, double d, double w) {
  // Rounded, not cut off, as a product such as 0.3 * 200 may fall just below the whole number.
  const int shift = int(std::lround(d * w));
  long lit = 0, same = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // The remainder of a negative number is negative in C++, hence the added width: x = 5 with a
      // shift of 20 gives -15, then 1185 on a width of 1200.
      const int sx = ((x - shift) % plain.width() + plain.width()) % plain.width();
      const Colour a = scene.pixel(x, y);
      const Colour b = plain.pixel(sx, y);
      // Pixels that are zero in both pictures are left out; the background would otherwise count
      // as a match at whatever shift.
      if (a || b) {
        ++lit;
        same += a == b;
      }
    }
  }
  // A region with nothing lit gives 0, so an empty picture fails the check for a match above 0.99.
  return lit ? double(same) / lit : 0;
}

// A part of the scene and the displacement expected there; a positive shift is to the right. With
// w = 200, {3.1, 4.1, 3, 4, 0.1} covers x from 620 to 820 in the fourth tile row, moved by 20
// pixels.
struct Region {
  double left, right;       // in periods w
  int bandTop, bandBottom;  // tile rows, [top, bottom)
  double shift;             // displacement, in periods
};

TEST(BoxShift, DisplacedRegionsHoldTheTileShiftedByTheirFraction) {
  const int W = 1200, H = 600;
  const double w = 200, h = 100;
  struct Case {
    SceneRoutine scene;
    int number;
    std::vector<Region> regions;
  };
  // Regions with shift 0 check that a scene left that part of the field as it was.
  const std::vector<Case> cases = {
      {scene1, 1, {{3.1, 4.1, 3, 4, 0.1}, {0, 6, 2, 3, 0}}},
      {scene3,
       3,
       {{0.1, 1.1, 1, 2, 0.1},
        {2.1, 3.1, 3, 4, 0.1},
        {3.1, 4.1, 2, 3, 0.1},
        {5.1, 6, 4, 5, 0.1},
        {0, 0.1, 1, 2, 0}}},
      {scene4, 4, {{3.1, 6, 3, 4, 0.1}, {0, 3.1, 3, 4, 0}}},
      {scene5, 5, {{2.9, 6, 3, 4, -0.1}}},
      {scene6,
       6,
       {{2, 6, 1, 2, 0.2},
        {2, 6, 2, 3, 0.3},
        {2, 6, 3, 4, 0.2},
        {2, 6, 4, 5, 0.1},
        {0, 2, 1, 5, 0},
        {0, 6, 5, 6, 0}}},
      {scene7, 7, {{2, 6, 1, 2, -0.2}, {2, 6, 2, 3, -0.3}, {2, 6, 3, 4, -0.2}, {2, 6, 4, 5, -0.1}}},
      {scene8, 8, {{1.9, 2.8, 1, 5, -0.1}, {2.8, 3.7, 1, 5, -0.2}, {3.7, 6, 1, 5, -0.3}}},
      {scene9,
       9,
       {{1.9, 2.8, 1, 2, -0.1},
        {2.8, 3.7, 4, 5, -0.2},
        {3.7, 6, 1, 2, -0.3},
        {1.9, 2.7, 2, 4, -0.1},
        {2.7, 3.7, 2, 4, -0.3},
        {3.7, 6, 2, 4, -0.4}}},
  };
  for (const Case& c : cases) {
    SceneBench b(W, H, 1);
    randomField(b, 21);
    // Has the same size and seed as the scene's bench but draws only the tiled field, so the two
    // pictures differ just by what the scene adds.
    SceneBench plain(W, H, 1);
    randomField(plain, 21);
    Tick t = b.tick(), tp = plain.tick();
    c.scene(t);
    drawTiledField(tp);
    for (const Region& r : c.regions) {
      // Stay two pixels inside each border, where neighbouring regions meet.
      const int x0 = int(r.left * w) + 2, x1 = int(r.right * w) - 2;
      const int y0 = std::max(int(r.bandTop * h) + 2, 12), y1 = int(r.bandBottom * h) - 2;
      const double match = matchShift(b.surface.framebuffer(), plain.surface.framebuffer(), x0, x1,
                                      y0, y1, r.shift, w);
      EXPECT_GT(match, 0.99) << "scene " << c.number << " region " << r.left << "-" << r.right
                             << " band " << r.bandTop << " shift " << r.shift;
      // The same region compared 0.1 of a period, 20 pixels, too far must match badly; otherwise
      // the match above would prove nothing about the shift.
      const double wrong = matchShift(b.surface.framebuffer(), plain.surface.framebuffer(), x0, x1,
                                      y0, y1, r.shift + 0.1, w);
      EXPECT_LT(wrong, 0.2) << "scene " << c.number << ": the check cannot tell shifts apart";
    }
  }
}

TEST(BoxShift, TheSameSeedGivesTheSamePictureAndStatesDoNotShareAnything) {
  auto render = [](std::uint32_t seed, int scene) {
    SceneBench b(300, 200, 15, seed);
    runTick(*b.state, b.surface, b.host, scene);
    const FramebufferSurface& fb = b.surface.framebuffer();
    return fb.expandColours();
  };
  EXPECT_EQ(render(1, 3), render(1, 3));
  EXPECT_NE(render(1, 3), render(2, 3));

  // Two saver states ticking interleaved draw what each draws alone.
  SceneBench a(300, 200, 15), b(300, 200, 15);
  // The benches take turns, a with scenes 3, 8, 2 and b with 4, 9, 3, so that state shared between
  // them would show in a's picture.
  for (int scene : {3, 8, 2}) {
    runTick(*a.state, a.surface, a.host, scene);
    runTick(*b.state, b.surface, b.host, scene + 1);
  }
  // Repeats a's scenes in a's order, without b's ticks in between.
  SceneBench solo(300, 200, 15);
  for (int scene : {3, 8, 2})
    runTick(*solo.state, solo.surface, solo.host, scene);
  EXPECT_EQ(a.surface.framebuffer().expandColours(), solo.surface.framebuffer().expandColours());
}

}  // namespace
}  // namespace stereo
