// Helpers shared by the tiled-scene tests: a fixed field, op-stream slices and near comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.hpp"

namespace stereo::testing {

// On the default 120 x 60 bench a tile is 20 wide and 10 high.
inline constexpr double kTileW = 20, kTileH = 10;

// A fixed field of 800 dots spread over the first tile, with the tick's tile copies.
inline void fillField(SceneBench& bench) {
  for (int i = 1; i <= 800; ++i)
    bench.setDot(i, std::fmod(i * 7.31, kTileW), std::fmod(i * 3.17, kTileH), 9 + i % 7);
}

// Plots are compared to a thousandth of a unit, everything else exactly: the expected positions
// are written in their plainest form, not in the scene's own order of operations.
inline void expectOpsNear(const std::vector<Op>& actual, const std::vector<Op>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    const Op& a = actual[k];
    const Op& e = expected[k];
    if (a.kind == Op::plot && e.kind == Op::plot) {
      EXPECT_NEAR(a.x1, e.x1, 1e-3) << "op " << k;
      EXPECT_NEAR(a.y1, e.y1, 1e-3) << "op " << k;
      EXPECT_EQ(a.colour, e.colour) << "op " << k;
    } else {
      EXPECT_EQ(a, e) << "op " << k;
    }
  }
}

inline std::vector<Op> slice(const std::vector<Op>& log, std::size_t from, std::size_t count) {
  if (from + count > log.size()) return {};
  return {log.begin() + long(from), log.begin() + long(from + count)};
}

// The pen change and three plots of the guide dots on a surface sw x sh with period divisor 6.
inline std::vector<Op> guideDots(double sw = 120, double sh = 60) {
  const Colour white = palette16(15);
  return {penOp(5), plotOp(float(sw / 6 * 2), float(sh / 100), white),
          plotOp(float(sw / 6 * 3), float(sh / 100), white),
          plotOp(float(sw / 6 * 4), float(sh / 100), white)};
}

inline std::vector<Op> lastOps(const std::vector<Op>& log, std::size_t count) {
  return slice(log, log.size() - count, count);
}

}  // namespace stereo::testing
