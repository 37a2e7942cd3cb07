// Warped-tile scenes 10 to 14 and the power-law tile warp.
#include "scenes/tiled/warped_tiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

TEST(TileWarp, KeepsTheTileEdgesAndBendsTheMiddle) {
  const double sw = 1920, tile = sw / 6;
  struct Case {
    double exponent, middle;
  };
  // Where a dot in the middle of its tile lands, as a fraction of the tile width, to three places
  // (0.5 ^ 1.1 is 0.46652, given here cut off rather than rounded).
  const Case cases[] = {{1.2, 0.435}, {1.1, 0.466}, {1.15, 0.451}, {0.9, 0.536}, {0.85, 0.555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exponent);
    EXPECT_EQ(tileWarp(0, 6, c.exponent, sw), 0);
    EXPECT_NEAR(tileWarp(tile, 6, c.exponent, sw), tile, 1e-9);
    EXPECT_NEAR(tileWarp(tile / 2, 6, c.exponent, sw) / tile, c.middle, 1e-3);
    // The warp keeps the order of the dots and never leaves the tile.
    EXPECT_LT(tileWarp(tile * 0.999, 6, c.exponent, sw), tile);
    EXPECT_LT(tileWarp(tile * 0.3, 6, c.exponent, sw), tileWarp(tile * 0.31, 6, c.exponent, sw));
  }
}

// Total yields and plots of each scene's routine on a tick-built field of the bench.
TEST(WarpedTiles, YieldAndPlotCounts) {
  struct Case {
    int scene;
    long yields, plots;
  };
  const Case cases[] = {
      {10, 28800 + 800, 28800 + 800 + 3},      // the field, then one yield per warped dot
      {11, 800 + 1 + 800 * 30, 800 * 60 + 3},  // refresh, one more, a yield per pair of plots
      {12, 4000 + 800 * 9, 800 * 36 + 3},      // reseed, a yield per group of four plots
      {13, 4000 + 800 * 9, 800 * 36 + 3},     {14, 4000 + 800 * 9, 800 * 36 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SceneBench bench;
    runTick(*bench.state, bench.surface, bench.host, c.scene);
    // The tick's own field set-up yields 800 + 800 * 5 times before the scene starts.
    EXPECT_EQ(bench.count(Op::yield) - 4800, c.yields);
    EXPECT_EQ(bench.count(Op::plot), c.plots);
  }
}

TEST(Scene10, RedrawsTheMiddleTileWarpedInsideItsErasedBox) {
  SceneBench bench;
  fillField(bench);
  bench.setDot(1, 0, 4, 12);   // at the left edge of its tile: stays there when warped
  bench.setDot(2, 10, 5, 13);  // in the middle: lands at 0.435 of the tile
  Tick tick = bench.tick();
  scene10(tick);

  // After the tiled field: the black box over column 3, row 3, then one plot and yield per dot.
  const std::size_t own = 28800 * 2 + 800;
  ASSERT_EQ(bench.log[own], testing::boxOp(60, 30, 80, 40));
  const std::vector<Op> expected = {penOp(1),
                                    plotOp(60, 34, palette16(12)),
                                    yieldOp(),
                                    penOp(1),
                                    plotOp(float(60 + std::pow(0.5, 1.2) * 20), 35, palette16(13)),
                                    yieldOp()};
  expectOpsNear(slice(bench.log, own + 1, 6), expected);
  // The guide dots come last.
  expectOpsNear(lastOps(bench.log, 4), guideDots());

  // Outside the box the image is the plain tiled field with the guide dots; inside it every lit
  // pixel is a warped dot on its own row.
  SceneBench plain;
  fillField(plain);
  plain.setDot(1, 0, 4, 12);
  plain.setDot(2, 10, 5, 13);
  Tick plainTick = plain.tick();
  drawTiledField(plainTick);
  drawGuideDots(plainTick);
  SceneBench warpedOnly;
  fillField(warpedOnly);
  warpedOnly.setDot(1, 0, 4, 12);
  warpedOnly.setDot(2, 10, 5, 13);
  for (int i = 1; i <= 800; ++i) {
    const SaverState& st = *warpedOnly.state;
    warpedOnly.surface.plot(float(tileWarp(st.dotX[i][1], 6, 1.2, 120) + 60),
                            float(st.dotY[i][1] + 30), palette16(int(st.dotColor[i])));
  }
  const std::vector<std::uint32_t> got10 = bench.surface.framebuffer().expandColours();
  const std::vector<std::uint32_t> want = plain.surface.framebuffer().expandColours();
  const std::vector<std::uint32_t> inBox = warpedOnly.surface.framebuffer().expandColours();
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 120; ++x) {
      const bool boxed = x >= 60 && x < 80 && y >= 30 && y < 40;
      ASSERT_EQ(got10[y * 120 + x], boxed ? inBox[y * 120 + x] : want[y * 120 + x])
          << "pixel " << x << ", " << y;
    }
  }
}

TEST(Scene11, RefreshesDotsOneTo800AndDrawsWarpedAndPlainColumnsPastTheEdge) {
  SceneBench bench;
  SaverState& st = *bench.state;
  for (int i = 1; i <= 4000; ++i) {
    st.dotX[i][1] = st.dotY[i][1] = -1;
    st.dotColor[i] = 3;
    st.dotSize[i] = 2;
    for (int c = 2; c <= 6; ++c)
      st.dotX[i][c] = st.dotY[i][c] = -c;
  }
  st.random.seed(99);
  Random draws;
  draws.seed(99);
  Tick tick = bench.tick();
  scene11(tick);

  // Dots 1 to 800 got the reseed's three draws each, in the order colour, x, y.
  for (int i = 1; i <= 800; ++i) {
    const double colour = std::floor(draws.nextRandom() * 7 + 9);
    const double x = (draws.nextRandom() * 120) / 6;
    const double y = (draws.nextRandom() * 60) / 6;
    ASSERT_EQ(st.dotColor[i], colour) << i;
    ASSERT_EQ(st.dotX[i][1], x) << i;
    ASSERT_EQ(st.dotY[i][1], y) << i;
    ASSERT_EQ(st.dotSize[i], 1) << i;
  }
  // Dots 801 to 4000 and every tile copy kept their values.
  for (int i = 1; i <= 4000; ++i) {
    for (int c = 2; c <= 6; ++c)
      ASSERT_EQ(st.dotX[i][c], -c);
    if (i > 800) {
      ASSERT_EQ(st.dotX[i][1], -1);
      ASSERT_EQ(st.dotColor[i], 3);
      ASSERT_EQ(st.dotSize[i], 2);
    }
  }

  // 800 refresh yields and one more, all before the first drawing.
  for (std::size_t k = 0; k < 801; ++k)
    ASSERT_EQ(bench.log[k], yieldOp()) << k;
  // Dot 1: warped copy in column 2s, plain copy in column 2s + 1, rows 0 to 5, a yield after
  // each pair; s = 3 and 4 lie in columns 6 to 9, beyond the right edge, and are still plotted.
  const double x = st.dotX[1][1], y = st.dotY[1][1];
  const Colour c = palette16(int(st.dotColor[1]));
  const double warped = std::pow(x / 20, 1.2) * 20;
  std::vector<Op> expected = {penOp(1)};
  for (int s = 0; s <= 4; ++s) {
    for (int r = 0; r <= 5; ++r) {
      expected.push_back(plotOp(float(warped + 20 * 2 * s), float(y + 10 * r), c));
      expected.push_back(plotOp(float(x + 20 * (2 * s + 1)), float(y + 10 * r), c));
      expected.push_back(yieldOp());
    }
  }
  expectOpsNear(slice(bench.log, 801, expected.size()), expected);
  expectOpsNear(lastOps(bench.log, 4), guideDots());

  // Nothing past x = SW leaves a mark: the visible image has six columns and six rows.
  SceneBench onScreen;
  for (int i = 1; i <= 800; ++i) {
    const double xi = st.dotX[i][1], yi = st.dotY[i][1];
    const Colour ci = palette16(int(st.dotColor[i]));
    for (int s = 0; s <= 2; ++s) {
      for (int r = 0; r <= 5; ++r) {
        onScreen.surface.plot(float(tileWarp(xi, 6, 1.2, 120) + 20 * 2 * s), float(yi + 10 * r),
                              ci);
        onScreen.surface.plot(float(xi + 20 * (2 * s + 1)), float(yi + 10 * r), ci);
      }
    }
  }
  Tick guide = onScreen.tick();
  drawGuideDots(guide);
  EXPECT_EQ(bench.surface.framebuffer().expandColours(),
            onScreen.surface.framebuffer().expandColours());
}

// Scenes 12 to 14: each 2 x 2 block of tiles gets exponent a in its diagonal tiles (plots 1 and
// 3) and b, or the plain x, in the other two (plots 2 and 4); one yield per block.
TEST(WarpCheckerboard, PlotsFourTilesPerBlockInOrder) {
  struct Case {
    int scene;
    void (*routine)(Tick&);
    double a;
    double b;  // 1 is the dot's own x
  };
  const Case cases[] = {{12, scene12, 1.2, 1}, {13, scene13, 1.1, 0.9}, {14, scene14, 1.15, 0.85}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SceneBench bench;
    bench.state->random.seed(5);
    Tick tick = bench.tick();
    c.routine(tick);
    const SaverState& st = *bench.state;
    // The reseed comes first and draws nothing.
    for (std::size_t k = 0; k < 4000; ++k)
      ASSERT_EQ(bench.log[k], yieldOp()) << k;
    std::size_t at = 4000;
    for (int i = 1; i <= 800; i += 133) {
      const double x = st.dotX[i][1], y = st.dotY[i][1];
      const double wa = std::pow(x / 20, c.a) * 20, wb = std::pow(x / 20, c.b) * 20;
      const Colour colour = palette16(int(st.dotColor[i]));
      std::vector<Op> expected = {penOp(1)};
      for (int s = 0; s <= 2; ++s) {
        for (int t = 0; t <= 2; ++t) {
          const double left = 40 * s, top = 20 * t;
          expected.push_back(plotOp(float(wa + left), float(y + top), colour));
          expected.push_back(plotOp(float(wb + left + 20), float(y + top), colour));
          expected.push_back(plotOp(float(wa + left + 20), float(y + top + 10), colour));
          expected.push_back(plotOp(float(wb + left), float(y + top + 10), colour));
          expected.push_back(yieldOp());
        }
      }
      at = 4000 + std::size_t(i - 1) * 46;
      expectOpsNear(slice(bench.log, at, expected.size()), expected);
    }
    expectOpsNear(lastOps(bench.log, 4), guideDots());
  }
}

// Scene 12's unwarped tiles all show the same pattern, and so do its warped ones.
TEST(WarpCheckerboard, Scene12TilesOfEachKindMatch) {
  SceneBench bench(240, 120);
  bench.state->random.seed(3);
  Tick tick = bench.tick();
  scene12(tick);
  const std::vector<std::uint32_t> px = bench.surface.framebuffer().expandColours();
  auto tileEqual = [&](int c1, int r1, int c2, int r2) {
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Skip the guide dots' row band.
        if (r1 == 0 || r2 == 0) {
          if (y < 5) continue;
        }
        if (px[(r1 * 20 + y) * 240 + c1 * 40 + x] != px[(r2 * 20 + y) * 240 + c2 * 40 + x])
          return false;
      }
    }
    return true;
  };
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 6; ++r) {
      // Tiles with column and row both even or both odd are warped, the others plain.
      const bool diagonal = (c + r) % 2 == 0;
      EXPECT_TRUE(tileEqual(c, r, diagonal ? 0 : 1, 0)) << "tile " << c << ", " << r;
    }
  }
  // And the two kinds differ.
  EXPECT_FALSE(tileEqual(0, 1, 1, 1));
}

}  // namespace
}  // namespace stereo
