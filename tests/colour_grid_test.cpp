// The screen copy's grid: exact colour values back from one byte per entry, however many.
#include "engine/colour_grid.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace stereo {
namespace {

TEST(ColourGrid, GivesBackEveryValueStoredPastTheCodesThereAre) {
  ColourGrid g;
  g.resize(40, 30);
  EXPECT_EQ(g.at(39, 29), 0);  // black until set
  std::vector<Colour> want(40 * 30);
  for (int k = 0; k < 40 * 30; ++k) {
    // Palette colours, the outside marker, values no colour has, and 1000 distinct others.
    Colour c = k % 4 == 0 ? palette16(k / 4 % 16) : rgb(3, 1, 4) + 1597 * k;
    if (k % 97 == 0) c = kOutside;
    if (k == 5) c = INT32_MIN;
    if (k == 6) c = INT32_MAX;
    g.set(k % 40, k / 40, c);
    want[std::size_t(k)] = c;
  }
  // Overwritten entries give the latest value, whichever kind it replaced.
  g.set(1, 0, palette16(15));
  want[1] = palette16(15);
  g.set(0, 0, rgb(200, 100, 50));
  want[0] = rgb(200, 100, 50);
  for (int k = 0; k < 40 * 30; ++k)
    ASSERT_EQ(g.at(k % 40, k / 40), want[std::size_t(k)]) << k;

  // The same values a row at a time, each row in two parts, are the same entries.
  ColourGrid rows;
  rows.resize(40, 30);
  for (int y = 0; y < 30; ++y) {
    rows.setRow(0, y, 13, &want[std::size_t(y) * 40]);
    rows.setRow(13, y, 27, &want[std::size_t(y) * 40 + 13]);
  }
  for (int k = 0; k < 40 * 30; ++k)
    ASSERT_EQ(rows.at(k % 40, k / 40), want[std::size_t(k)]) << k;

  // Sized again, it is black all over and keeps nothing of what it held.
  g.resize(10, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(g.at(x, y), 0) << x << ", " << y;
  }
  g.set(9, 2, rgb(1, 1, 1));
  g.set(0, 0, kOutside);
  EXPECT_EQ(g.at(9, 2), rgb(1, 1, 1));
  EXPECT_EQ(g.at(0, 0), kOutside);
  EXPECT_EQ(g.size(), 30u);
}

}  // namespace
}  // namespace stereo
