// Scaled-tile scenes 32 to 40: the cosine bands and the squeezed and stretched column pairs.
#include "scenes/tiled/scaled_tiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dot_field.hpp"
#include "tiled_scene_checks.hpp"

namespace stereo {
namespace {

using testing::expectOpsNear;
using testing::fillField;
using testing::guideDots;
using testing::lastOps;
using testing::Op;
using testing::penOp;
using testing::plotOp;
using testing::SceneBench;
using testing::slice;
using testing::yieldOp;

// On the default 120 x 60 bench a column is 20 wide and a row 10 high.
constexpr double W = 20, H = 10;

Colour colourOf(const SaverState& st, int i) {
  return palette16(int(st.dotColor[i]));
}

// Total yields and plots of each scene's routine on a tick-built field of the bench.
TEST(ScaledTiles, YieldAndPlotCounts) {
  struct Case {
    int scene;
    long yields, plots;  // plots < 0: not counted (the strip passes vary with the dots)
  };
  const Case cases[] = {
      {32, 4000 + 800 * 6, -1},                 // reseed, then one yield per band per dot
      {33, 28800, 28800 + 800 * 4 + 3},         // only the tiled field yields
      {34, 4000 + 800 * 24 + 1, 800 * 36 + 3},  // a yield per plot of phase 1, one between
      {35, 0, 800 * 36 + 3},
      {36, 4000, 800 * 7 * 7 * 4 + 3},  // s and t to 13: most copies fall off the surface
      {37, 28800, 28800 + 800 * 12 + 3},
      {38, 0, 800 * 36 + 3},
      {39, 0, 800 * 36 + 3},
      {40, 0, 800 * 36 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SceneBench bench;
    runTick(*bench.state, bench.surface, bench.host, c.scene);
    // The tick's own field set-up yields 800 + 800 * 5 times before the scene starts.
    EXPECT_EQ(bench.count(Op::yield) - 4800, c.yields);
    if (c.plots >= 0) {
      EXPECT_EQ(bench.count(Op::plot), c.plots);
    }
    // Every scene ends with the guide dots.
    expectOpsNear(lastOps(bench.log, 4), guideDots());
  }
}

TEST(Scene32, SixCosineBandsPerDotEachEndingInAYield) {
  SceneBench bench;
  bench.state->random.seed(21);
  Tick tick = bench.tick();
  scene32(tick);
  const SaverState& st = *bench.state;
  for (std::size_t k = 0; k < 4000; ++k)
    ASSERT_EQ(bench.log[k], yieldOp()) << k;

  // Dots 1 and 2, band by band: repeats (dotX + k * SW / 6) * s left to right while below SW,
  // on the band's row; the factor follows a cosine in bands 1, 3, 5 and its mirror in 2, 4, 6.
  std::size_t at = 4000;
  for (int i = 1; i <= 2; ++i) {
    const double x = st.dotX[i][1], y = st.dotY[i][1], v = y / H;
    std::vector<Op> expected = {penOp(1)};
    for (int band = 0; band < 6; ++band) {
      const double s =
          band % 2 == 0 ? 0.2 * std::cos(3.14 * v) + 1 : 0.2 * std::cos(3.14 * (1 - v)) + 1;
      for (int k = 0; (x + k * W) * s < 120; ++k)
        expected.push_back(plotOp(float((x + k * W) * s), float(band * H + y), colourOf(st, i)));
      expected.push_back(yieldOp());
    }
    SCOPED_TRACE(i);
    expectOpsNear(slice(bench.log, at, expected.size()), expected);
    at += expected.size();
  }
}

// Scenes 33 and 37: the pairs go into a black hole in the tiled field. The narrow copy fills
// columns 2 to 2.9, the wide copy 2.9 to exactly 4, where the plain field carries on.
TEST(SqueezePairsInHole, ChangeOnlyTheHoleAndEndTwoColumnsOn) {
  struct Case {
    int scene;
    void (*routine)(Tick&);
    int firstRow, lastRow;
  };
  const Case cases[] = {{33, scene33, 2, 3}, {37, scene37, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SceneBench bench;
    fillField(bench);
    bench.setDot(1, 0, 3, 12);           // narrow copy at the pair's left edge
    bench.setDot(2, W - 1e-3, 9.5, 13);  // wide copy just short of column 4
    Tick tick = bench.tick();
    c.routine(tick);
    const SaverState& st = *bench.state;

    // After the tiled field: the black box, then per dot the pen and a narrow and a wide copy
    // per row, without yields.
    const std::size_t own = 28800 * 2 + 800;
    ASSERT_EQ(bench.log[own],
              testing::boxOp(40, float(c.firstRow * H), 80, float((c.lastRow + 1) * H)));
    std::vector<Op> expected;
    for (int i = 1; i <= 800; ++i) {
      const double x = st.dotX[i][1], y = st.dotY[i][1];
      expected.push_back(penOp(1));
      for (int r = c.firstRow; r <= c.lastRow; ++r) {
        expected.push_back(plotOp(float(0.9 * x + 2 * W), float(y + r * H), colourOf(st, i)));
        expected.push_back(plotOp(float(1.1 * x + 2.9 * W), float(y + r * H), colourOf(st, i)));
      }
    }
    expectOpsNear(slice(bench.log, own + 1, expected.size()), expected);

    // Narrow copies end before the wide ones begin, and the wide ones stop short of column 4.
    float narrowMax = 0, wideMin = 1e9f, wideMax = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const Op& op = bench.log[own + 1 + k];
      if (op.kind != Op::plot) continue;
      const bool narrow = (k % (2 * std::size_t(c.lastRow - c.firstRow + 1) + 1)) % 2 == 1;
      if (narrow) {
        narrowMax = std::max(narrowMax, op.x1);
      } else {
        wideMin = std::min(wideMin, op.x1);
        wideMax = std::max(wideMax, op.x1);
      }
    }
    EXPECT_LT(narrowMax, 2.9 * W);
    EXPECT_FLOAT_EQ(wideMin, float(2.9 * W));
    EXPECT_LT(wideMax, 4 * W);
    EXPECT_GT(wideMax, 4 * W - 2e-3);

    // Pixels: the plain tiled field with the guide dots outside the hole, the pairs inside it.
    SceneBench want;
    fillField(want);
    want.setDot(1, 0, 3, 12);
    want.setDot(2, W - 1e-3, 9.5, 13);
    Tick wantTick = want.tick();
    drawTiledField(wantTick);
    want.surface.fillBox(40, float(c.firstRow * H), 80, float((c.lastRow + 1) * H), 0);
    for (const Op& op : expected) {
      if (op.kind == Op::plot) want.surface.plot(op.x1, op.y1, op.colour);
    }
    drawGuideDots(wantTick);
    const std::vector<std::uint32_t> got = bench.surface.framebuffer().expandColours();
    const std::vector<std::uint32_t> ref = want.surface.framebuffer().expandColours();
    for (int p = 0; p < 120 * 60; ++p)
      ASSERT_EQ(got[p], ref[p]) << "pixel " << p % 120 << ", " << p / 120;
  }
}

TEST(Scene34, ColumnsTwoAndThreeWaitForAllOfPhaseOne) {
  SceneBench bench;
  bench.state->random.seed(4);
  Tick tick = bench.tick();
  scene34(tick);
  const SaverState& st = *bench.state;
  const std::vector<Op>& log = bench.log;

  // Phase 1 after the reseed: per dot the pen, then columns 0, 1, 4, 5 from row 0 to row 5,
  // a yield after every plot.
  const std::size_t phase1 = 4000, phase2 = phase1 + 800 * (1 + 24 * 2) + 1;
  for (int i = 1; i <= 800; i += 111) {
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    std::vector<Op> expected = {penOp(1)};
    for (int column : {0, 1, 4, 5}) {
      for (int r = 0; r <= 5; ++r) {
        expected.push_back(plotOp(float(x + column * W), float(y + r * H), colourOf(st, i)));
        expected.push_back(yieldOp());
      }
    }
    SCOPED_TRACE(i);
    expectOpsNear(slice(log, phase1 + std::size_t(i - 1) * 49, 49), expected);
  }
  // Nothing lands in columns 2 and 3 before phase 2, which starts after one more yield.
  for (std::size_t k = 0; k < phase2; ++k) {
    if (log[k].kind == Op::plot) {
      ASSERT_FALSE(log[k].x1 >= 2 * W && log[k].x1 < 4 * W) << "op " << k;
    }
  }
  EXPECT_EQ(log[phase2 - 1], yieldOp());
  EXPECT_EQ(log[phase2 - 2], yieldOp());

  // Phase 2: columns 2 and 3 only, six plots per row pair and no yields. Rows 0, 1, 4, 5 start
  // with the wide copy, rows 2 and 3 with the narrow one.
  const double x = st.dotX[1][1], y = st.dotY[1][1];
  const Colour c1 = colourOf(st, 1);
  std::vector<Op> expected = {penOp(1)};
  for (int t = 1; t <= 2; ++t) {
    const double r0 = (t - 1) * H;
    expected.push_back(plotOp(float(1.1 * x + 2 * W), float(y + r0), c1));
    expected.push_back(plotOp(float(0.9 * x + 3.1 * W), float(y + r0), c1));
    expected.push_back(plotOp(float(0.9 * x + 2 * W), float(y + r0 + 2 * H), c1));
    expected.push_back(plotOp(float(1.1 * x + 2.9 * W), float(y + r0 + 2 * H), c1));
    expected.push_back(plotOp(float(1.1 * x + 2 * W), float(y + r0 + 4 * H), c1));
    expected.push_back(plotOp(float(0.9 * x + 3.1 * W), float(y + r0 + 4 * H), c1));
  }
  expectOpsNear(slice(log, phase2, expected.size()), expected);
  // Up to the guide dots.
  for (std::size_t k = phase2; k + 4 < log.size(); ++k) {
    ASSERT_NE(log[k].kind, Op::yield) << "op " << k;
    if (log[k].kind == Op::plot) {
      ASSERT_TRUE(log[k].x1 >= 2 * W && log[k].x1 < 4 * W) << "op " << k;
    }
  }
}

// Scene 35: three column pairs over the tick's own field, the order of narrow and wide copy
// alternating by pairs of rows, and no yield anywhere.
TEST(Scene35, PairsAlternateByPairsOfRows) {
  SceneBench bench;
  fillField(bench);
  Tick tick = bench.tick();
  scene35(tick);
  EXPECT_EQ(bench.count(Op::yield), 0);
  const SaverState& st = *bench.state;
  const double x = st.dotX[5][1], y = st.dotY[5][1];
  const Colour c = colourOf(st, 5);
  std::vector<Op> expected = {penOp(1)};
  for (int s = 0; s <= 2; ++s) {
    for (int t = 1; t <= 2; ++t) {
      const double left = 2 * s * W, r0 = (t - 1) * H;
      expected.push_back(plotOp(float(1.1 * x + left), float(y + r0), c));
      expected.push_back(plotOp(float(0.9 * x + left + 1.1 * W), float(y + r0), c));
      expected.push_back(plotOp(float(0.9 * x + left), float(y + r0 + 2 * H), c));
      expected.push_back(plotOp(float(1.1 * x + left + 0.9 * W), float(y + r0 + 2 * H), c));
      expected.push_back(plotOp(float(1.1 * x + left), float(y + r0 + 4 * H), c));
      expected.push_back(plotOp(float(0.9 * x + left + 1.1 * W), float(y + r0 + 4 * H), c));
    }
  }
  expectOpsNear(slice(bench.log, 4 * 37, expected.size()), expected);
}

// Scene 36: a checkerboard of pairs; for each dot s and t run 1, 3, ..., 13, four plots each.
TEST(Scene36, CheckerboardPassesInOrder) {
  SceneBench bench;
  bench.state->random.seed(8);
  Tick tick = bench.tick();
  scene36(tick);
  const SaverState& st = *bench.state;
  const double x = st.dotX[1][1], y = st.dotY[1][1];
  const Colour c = colourOf(st, 1);
  std::vector<Op> expected = {penOp(1)};
  for (int s = 1; s <= 13; s += 2) {
    for (int t = 1; t <= 13; t += 2) {
      // Even rows: narrow copy from column s - 1, wide from s - 0.15. Odd rows: wide copy from
      // s - 1.15, narrow from s.
      expected.push_back(plotOp(float(0.85 * x + (s - 1) * W), float(y + (t - 1) * H), c));
      expected.push_back(plotOp(float(1.15 * x + (s - 0.15) * W), float(y + (t - 1) * H), c));
      expected.push_back(plotOp(float(0.85 * x + s * W), float(y + (t - 2) * H), c));
      expected.push_back(plotOp(float(1.15 * x + (s - 1.15) * W), float(y + (t - 2) * H), c));
    }
  }
  expectOpsNear(slice(bench.log, 4000, expected.size()), expected);
  EXPECT_EQ(bench.log[4000 + expected.size()], penOp(1));
}

// Scenes 38 to 40: three pairs fill every row, pair by pair and within a pair row by row.
TEST(FullWidthPairs, PairsFillEachRowAndEndTwoColumnsOn) {
  struct Case {
    int scene;
    void (*routine)(Tick&);
    double q;
  };
  const Case cases[] = {{38, scene38, 0.9}, {40, scene40, 0.85}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SceneBench bench;
    fillField(bench);
    bench.setDot(7, W - 1e-3, 2, 10);
    Tick tick = bench.tick();
    c.routine(tick);
    EXPECT_EQ(bench.count(Op::yield), 0);
    const SaverState& st = *bench.state;
    for (int i : {1, 7}) {
      const double x = st.dotX[i][1], y = st.dotY[i][1];
      std::vector<Op> expected = {penOp(1)};
      for (int pair = 0; pair <= 4; pair += 2) {
        for (int r = 0; r <= 5; ++r) {
          const float row = float(y + r * H);
          expected.push_back(plotOp(float(c.q * x + pair * W), row, colourOf(st, i)));
          expected.push_back(plotOp(float((2 - c.q) * x + (pair + c.q) * W), row, colourOf(st, i)));
        }
      }
      const std::vector<Op> got = slice(bench.log, std::size_t(i - 1) * 37, 37);
      expectOpsNear(got, expected);
      if (i == 7) {
        // The wide copy of a dot at the tile's right edge stops just short of the next pair.
        for (int pair = 0; pair < 3; ++pair) {
          EXPECT_LT(got[2 + 12 * pair].x1, (2 * pair + 2) * W);
          EXPECT_GT(got[2 + 12 * pair].x1, (2 * pair + 2) * W - 2e-3);
        }
      }
    }
  }
}

TEST(FullWidthPairs, Scenes38And39AreTheSameScene) {
  SceneBench a, b;
  runTick(*a.state, a.surface, a.host, 38);
  runTick(*b.state, b.surface, b.host, 39);
  EXPECT_EQ(a.log, b.log);
}

}  // namespace
}  // namespace stereo
