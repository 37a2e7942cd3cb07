// Showing the surface: which blocks changed, and the colour values in a window's pixel layout.
#include <gtest/gtest.h>

#include <vector>

#include "shell/core_present.hpp"

namespace stereo {
namespace {

bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::vector<PixelRect> runsOf(FramebufferSurface& s, PixelRect* all = nullptr) {
  std::vector<PixelRect> runs;
  const PixelRect r = s.takeDirtyRuns([&](const PixelRect& run) { runs.push_back(run); });
  if (all) *all = r;
  return runs;
}

TEST(DirtyBlocks, RunsOfChangedBlocksClippedToTheSurface) {
  FramebufferSurface s(37, 20, 1);
  s.plot(1, 1, 5);
  s.plot(3, 2, 5);   // same block as the first
  s.plot(20, 1, 5);  // third block of the top row
  s.plot(28, 1, 5);  // and the two after it: one run, the last clipped at 37
  s.plot(33, 3, 5);
  s.fillBox(0, 17, 99, 99, 0);  // the bottom row of blocks is 4 pixels high
  PixelRect all;
  const std::vector<PixelRect> runs = runsOf(s, &all);
  const std::vector<PixelRect> want = {{0, 0, 8, 8}, {16, 0, 37, 8}, {0, 16, 37, 20}};
  ASSERT_EQ(runs.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_TRUE(runs[k] == want[k]) << "run " << k;
  EXPECT_TRUE(all == (PixelRect{0, 0, 37, 20}));  // the union of the runs
  // Taken once: nothing is left.
  EXPECT_TRUE(runsOf(s, &all).empty());
  EXPECT_TRUE(all.empty());
}

TEST(DirtyBlocks, EveryKindOfDrawingMarksItsBlocks) {
  FramebufferSurface s(64, 64, 1);
  runsOf(s);  // the buffer starts clean after the first take
  s.setPenWidth(5);
  s.plot(0, 0, 7);  // a quarter of the dot, in the first block only
  s.setPenWidth(1);
  s.drawLine(0, 40, 63, 40, 7);
  const std::vector<PixelRect> runs = runsOf(s);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0] == (PixelRect{0, 0, 8, 8}));
  EXPECT_TRUE(runs[1] == (PixelRect{0, 40, 64, 48}));
  s.clear();
  EXPECT_EQ(runsOf(s).size(), 8u);  // every row of blocks, each one run
  // takeDirty forgets the blocks too.
  s.plot(9, 9, 1);
  EXPECT_TRUE(s.takeDirty() == (PixelRect{8, 8, 16, 16}));
  EXPECT_TRUE(runsOf(s).empty());
}

TEST(ConvertRect, ChannelsGoWhereTheLayoutKeepsThem) {
  struct Case {
    PixelLayout layout;
    std::uint32_t red, blue;
  } cases[] = {
      {{16, 8, 0, 0}, 0x00ff0000u, 0x000000ffu},       // X11's usual 24-bit layout
      {{0, 8, 16, 0}, 0x000000ffu, 0x00ff0000u},       // same as the colour values
      {{24, 16, 8, 0xffu}, 0xff0000ffu, 0x0000ffffu},  // alpha always set
  };
  for (const Case& c : cases) {
    // 3 x 2 source: red, blue, grey / the same again; only the middle column is converted.
    const std::uint32_t src[6] = {std::uint32_t(palette16(12)), std::uint32_t(palette16(9)),
                                  std::uint32_t(palette16(8)),  std::uint32_t(palette16(12)),
                                  std::uint32_t(palette16(9)),  std::uint32_t(palette16(8))};
    std::uint32_t dst[6] = {1, 1, 1, 1, 1, 1};
    convertRect(src, 3, dst, 3 * 4, {0, 0, 2, 2}, c.layout);
    EXPECT_EQ(dst[0], c.red);
    EXPECT_EQ(dst[1], c.blue);
    EXPECT_EQ(dst[3], c.red);
    EXPECT_EQ(dst[2], 1u);  // outside the rectangle: untouched
    EXPECT_EQ(dst[5], 1u);
  }
}

}  // namespace
}  // namespace stereo
