// The random stream, the tick's order of work and draws, and the shared dot-field steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/dot_field.hpp"
#include "test_support.hpp"

namespace stereo {
namespace {

using testing::CountingHost;
using testing::Op;
using testing::SceneBench;

// The two engine outputs behind each value are taken in a fixed order, so the exact comparison
// also fails if they are swapped or if an extra one is consumed between values.
TEST(Random, IsTheStandardFiftyThreeBitConversionOfTheEngine) {
  Random r;
  r.seed(12345);
  std::mt19937 e(12345);
  for (int n = 0; n < 1000; ++n) {
    const std::uint32_t a = e(), b = e();
    // The top 27 bits of a are shifted up by 2^26 and joined by the top 26 bits of b. The sum is
    // at most 2^53 - 1, which a double holds exactly, so dividing by 2^53 loses nothing.
    const double expected = ((a >> 5) * 67108864.0 + (b >> 6)) / 9007199254740992.0;
    const double got = r.nextRandom();
    ASSERT_EQ(got, expected);
    ASSERT_GE(got, 0.0);
    ASSERT_LT(got, 1.0);
  }
  // The largest outputs still stay below 1.
  EXPECT_LT((double(0xffffffffu >> 5) * 67108864.0 + (0xffffffffu >> 6)) / 9007199254740992.0, 1.0);
}

// The draws a tick with this seed makes: the scene number, then colour, x, y per dot.
struct ExpectedTick {
  int scene;
  // Zero-based, so dot i of the one-based state arrays is compared with element i - 1.
  std::vector<double> colour, x, y;
};

// sw and sh are in the surface's own units. All draws come from one stream, so the scene draw must
// come first even for a caller that ignores the scene.
ExpectedTick expectedTick(std::uint32_t seed, double sw, double sh) {
  Random r;
  r.seed(seed);
  ExpectedTick t;
  // A draw of 0 gives 1 and a draw just below 1 gives 54.
  t.scene = int(std::floor(54 * r.nextRandom() + 1));
  for (int i = 1; i <= 800; ++i) {
    t.colour.push_back(std::floor(7 * r.nextRandom() + 9));
    t.x.push_back(r.nextRandom() * sw / 6);
    t.y.push_back(r.nextRandom() * sh / 6);
  }
  return t;
}

TEST(Tick, RunsItsStepsInOrderAndDrawsItsScene) {
  SceneBench b(120, 60, 15);
  // 120 x 60 pixels at 15 units each make the 1800 x 900 surface. Scene 1 is forced below, yet the
  // dots match only if the tick still spends its first draw on the scene number.
  const ExpectedTick want = expectedTick(1, 120 * 15, 60 * 15);
  const TickResult result = runTick(*b.state, b.surface, b.host, 1);
  EXPECT_EQ(result.sceneNumber, 1);

  // Re-arm first, then the black background, 4800 yields of field building, then the clear.
  const auto& log = b.log;
  // Index 4802 is read below, so the log must hold at least 4803 entries: re-arm, background, 800
  // dots times 6 copies of yields, and the clear.
  ASSERT_GT(log.size(), 4803u);
  EXPECT_EQ(log[0], (Op{Op::rearm, 0, 0, 0, 0, 0, 5000}));
  EXPECT_EQ(log[1], (Op{Op::background, 0, 0, 0, 0, 0, 0}));
  for (std::size_t k = 2; k < 2 + 4800; ++k)
    ASSERT_EQ(log[k].kind, Op::yield) << k;
  EXPECT_EQ(log[4802].kind, Op::clear);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const Op& o) { return o.kind == Op::clear; }),
            1);

  const SaverState& st = *b.state;
  EXPECT_EQ(st.surfaceWidth, 1800);
  EXPECT_EQ(st.surfaceHeight, 900);
  EXPECT_EQ(st.tileDivisor, 6);
  for (int i = 1; i <= 800; ++i) {
    ASSERT_EQ(st.dotColor[i], want.colour[i - 1]);
    // Equality can be exact because expectedTick multiplies and divides in the same order;
    // regrouping either side could change the last bit.
    ASSERT_EQ(st.dotX[i][1], want.x[i - 1]);
    ASSERT_EQ(st.dotY[i][1], want.y[i - 1]);
    ASSERT_EQ(st.dotSize[i], 1);
    ASSERT_GE(st.dotColor[i], 9);
    ASSERT_LE(st.dotColor[i], 15);
    for (int c = 2; c <= 6; ++c) {
      // Copy c lies c - 1 tiles on: copy 3 is 600 units along in x and 300 in y.
      ASSERT_EQ(st.dotX[i][c], st.dotX[i][1] + (1800.0 / 6) * (c - 1));
      ASSERT_EQ(st.dotY[i][c], st.dotY[i][1] + (900.0 / 6) * (c - 1));
    }
  }
}

TEST(Tick, TheSceneNumberIsTheFirstDrawOfTheTick) {
  for (std::uint32_t seed : {1u, 2u, 99u, 4000000000u}) {
    CountingHost host(seed);
    auto st = std::make_unique<SaverState>();
    FramebufferSurface surface(60, 30);
    // The size passed here affects only the dot positions, not the scene number.
    const int want = expectedTick(seed, 900, 450).scene;
    const TickResult r = runTick(*st, surface, host);
    EXPECT_EQ(r.sceneNumber, want) << "seed " << seed;
    EXPECT_GE(st->sceneNumber, 1);
    EXPECT_LE(st->sceneNumber, 54);
  }
}

TEST(Tick, WorksInWhicheverUnitTheSurfaceHasAndResetsThePeriodEachTick) {
  SceneBench b(120, 60, 15);
  b.surface.setScaleMode(ScaleMode::pixels);
  runTick(*b.state, b.surface, b.host, 2);  // scene 2 widens the period to 6.1
  EXPECT_EQ(b.state->surfaceWidth, 120);
  EXPECT_EQ(b.state->dotX[800][6], b.state->dotX[800][1] + 20.0 * 5);
  // The same state runs again, so a period left over from scene 2 would show. Clearing the log
  // keeps the first tick's plots out of the search.
  b.log.clear();
  runTick(*b.state, b.surface, b.host, 1);
  // The next tick's guide dots stand a sixth of the width apart again: at 40, 60 and 80.
  std::vector<float> guideX;
  for (const Op& op : b.log) {
    // Field dots can have colour 15 too, so this collects more than the guide dots; those are the
    // last three entries.
    if (op.kind == Op::plot && op.colour == palette16(15)) guideX.push_back(op.x1);
  }
  ASSERT_GE(guideX.size(), 3u);
  EXPECT_EQ(std::vector<float>(guideX.end() - 3, guideX.end()), (std::vector<float>{40, 60, 80}));
}

TEST(SceneTable, HasAnEntryAndDescriptionForAllFiftyFourNumbers) {
  for (int n = 1; n <= kSceneCount; ++n) {
    EXPECT_NE(std::string(sceneEntry(n).description), "") << n;
    EXPECT_NE(sceneEntry(n).routine, nullptr) << n;
  }
  // Numbers just outside the table yield an entry with a null routine.
  EXPECT_EQ(sceneEntry(0).routine, nullptr);
  EXPECT_EQ(sceneEntry(55).routine, nullptr);
  EXPECT_EQ(sceneEntry(38).routine, sceneEntry(39).routine) << "38 and 39 are one scene";
}

// A field of 800 dots in a 120 x 60 pixel surface (tiles of 20 x 10).
void knownField(SceneBench& b) {
  // Positions recur every 20 dots, so later dots land on earlier ones. The halves and quarters are
  // exact in binary; dot 1 is at 7.5, 3.25 in colour 10.
  for (int i = 1; i <= 800; ++i)
    b.setDot(i, (i * 7) % 20 + 0.5, (i * 3) % 10 + 0.25, 9 + i % 7);
}

TEST(DotField, TiledFieldPlotsEachDotInAllTilesColumnByColumn) {
  SceneBench b(120, 60, 1);
  knownField(b);
  Tick t = b.tick();
  drawTiledField(t);
  // Per dot: one pen setting, then 36 plots with a yield after each.
  ASSERT_EQ(b.log.size(), 800u * (1 + 72));
  EXPECT_EQ(b.log[0], testing::penOp(1));
  // Dot 1: column 1 rows 1..6, then column 2, ... each plot followed by its yield.
  const double x1 = b.state->dotX[1][1], y1 = b.state->dotY[1][1];
  for (int s = 0; s < 6; ++s) {
    for (int r = 0; r < 6; ++r) {
      // Skips the pen entry and counts two entries per plot: column 2, row 1 (s = 1, r = 0) is at
      // index 13.
      const std::size_t k = 1 + 2 * std::size_t(s * 6 + r);
      EXPECT_EQ(b.log[k],
                testing::plotOp(float(x1 + 20 * s), float(y1 + 10 * r), palette16(9 + 1)));
      EXPECT_EQ(b.log[k + 1].kind, Op::yield);
    }
  }
  EXPECT_EQ(b.log[73], testing::penOp(1));  // dot 2 starts with its pen
  EXPECT_EQ(b.surface.framebuffer().penWidth(), 1);

  // Every tile shows the same pattern.
  const FramebufferSurface& fb = b.surface.framebuffer();
  for (int ty = 0; ty < 6; ++ty) {
    for (int tx = 0; tx < 6; ++tx) {
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
          ASSERT_EQ(fb.pixel(tx * 20 + x, ty * 10 + y), fb.pixel(x, y));
        }
      }
    }
  }
}

TEST(DotField, ReseedReplacesCopyOneOfAllDotsAndDrawsNothing) {
  SceneBench b(120, 60, 15);
  knownField(b);
  const double copy3 = b.state->dotX[5][3];
  b.state->random.seed(77);
  // A width other than 1 shows that reseeding leaves the pen alone; the log is cleared afterwards
  // so that it holds only what reseedField does.
  b.surface.setPenWidth(5);
  b.log.clear();
  Tick t = b.tick();
  reseedField(t);
  EXPECT_EQ(b.count(Op::yield), 4000);
  EXPECT_EQ(long(b.log.size()), 4000);
  EXPECT_EQ(b.state->dotX[5][3], copy3);
  EXPECT_EQ(b.surface.framebuffer().penWidth(), 5);

  // A second generator with the same seed replays the stream in the order colour, x, y. The
  // assertion macros evaluate each argument once, so drawing inside them is sound.
  Random r;
  r.seed(77);
  for (int i = 1; i <= 4000; ++i) {
    ASSERT_EQ(b.state->dotColor[i], std::floor(7 * r.nextRandom() + 9));
    ASSERT_EQ(b.state->dotX[i][1], r.nextRandom() * 1800 / 6);
    ASSERT_EQ(b.state->dotY[i][1], r.nextRandom() * 900 / 6);
    ASSERT_EQ(b.state->dotSize[i], 1);
  }
}

TEST(DotField, GuideDotsStandOnePeriodApartNearTheTop) {
  for (double period : {6.0, 6.1}) {
    SceneBench b(610, 100, 1);
    Tick t = b.tick();
    t.periodDivisor = period;
    drawGuideDots(t);
    const Colour white = palette16(15);
    const float y = 1.0f;
    // Comparing the whole log also rules out yields and further plots. At 6.1 the dots stand at
    // 200, 300 and 400; at 6 the first is at about 203.3.
    EXPECT_EQ(b.log, (std::vector<Op>{testing::penOp(5),
                                      testing::plotOp(float(610 / period * 2), y, white),
                                      testing::plotOp(float(610 / period * 3), y, white),
                                      testing::plotOp(float(610 / period * 4), y, white)}));
    EXPECT_EQ(b.state->guideCentre, 3);
  }
}

}  // namespace
}  // namespace stereo
