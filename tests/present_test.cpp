// Showing the surface: which blocks changed, and the colour values in a window's pixel layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shell/damage.hpp"
#include "shell/surface/present.hpp"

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
  // A clear in the colour of the last one changes only the blocks drawn on since: the others
  // show that colour already (a new surface is black).
  s.clear();
  const std::vector<PixelRect> again = runsOf(s);
  ASSERT_EQ(again.size(), runs.size());
  for (std::size_t k = 0; k < runs.size(); ++k)
    EXPECT_TRUE(again[k] == runs[k]) << "run " << k;
  s.clear();
  EXPECT_TRUE(runsOf(s).empty());
  // In another colour it changes every block: every row of blocks, each one run.
  s.setBackgroundColor(9);
  s.clear();
  EXPECT_EQ(runsOf(s).size(), 8u);
  s.clear();
  EXPECT_TRUE(runsOf(s).empty());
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
    // 3 x 2 surface: red, blue, grey / the same again; the left two columns are converted.
    FramebufferSurface s(3, 2, 1);
    for (int y = 0; y < 2; ++y) {
      s.plot(0, float(y), palette16(12));
      s.plot(1, float(y), palette16(9));
      s.plot(2, float(y), palette16(8));
    }
    std::uint32_t dst[6] = {1, 1, 1, 1, 1, 1};
    ColourLut lut(c.layout);
    convertRect(s, {0, 0, 2, 2}, dst, 3 * 4, lut);
    EXPECT_EQ(dst[0], c.red);
    EXPECT_EQ(dst[1], c.blue);
    EXPECT_EQ(dst[3], c.red);
    EXPECT_EQ(dst[2], 1u);  // outside the rectangle: untouched
    EXPECT_EQ(dst[5], 1u);
  }
}

// Rows long enough for the sixteen-at-a-time path, runs of palette colours broken by colours off
// the palette (side codes, and past the side table's room, full-width values), converted from an
// unaligned start: every pixel is the exact colour drawn there, nothing outside is touched.
TEST(ConvertRect, EveryPixelIsTheColourDrawnThere) {
  constexpr int kW = 83, kH = 6;
  FramebufferSurface s(kW, kH, 1);
  std::vector<Colour> drawn(kW * kH, 0);
  int next = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Row 0 palette only; the others put an off-palette colour every 21st pixel, 400 in all,
      // so that the side table fills and the rest go past it.
      const bool off = y > 0 && (x + y) % 21 == 0;
      const Colour c = off ? rgb(1, 2, 3) + 4099 * (next++ % 400) : palette16((x * 7 + y) % 16);
      s.plot(float(x), float(y), c);
      drawn[y * kW + x] = c;
    }
  }
  // The lower rows once more, with 400 colours of their own, for the escaped ones.
  for (int k = 0; k < 400; ++k) {
    const int x = k % kW, y = 3 + k / kW % 3;
    s.plot(float(x), float(y), rgb(9, 9, 9) + 7 * k);
    drawn[y * kW + x] = rgb(9, 9, 9) + 7 * k;
  }
  ASSERT_EQ(s.colourCodes().sideCount(), ColourCodes::kSideCapacity);
  for (const PixelLayout layout : {PixelLayout{16, 8, 0, 0}, PixelLayout{24, 16, 8, 0xffu}}) {
    std::vector<std::uint32_t> dst(kW * kH, 1);
    ColourLut lut(layout);
    const PixelRect r{3, 0, kW - 1, kH};
    convertRect(s, r, dst.data(), kW * 4, lut);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool inside = x >= r.x0 && x < r.x1;
        ASSERT_EQ(dst[y * kW + x], inside ? windowPixel(drawn[y * kW + x], layout) : 1u)
            << "pixel " << x << ", " << y << " in layout " << layout.redShift;
      }
    }
  }
}

// A code means another colour after a clear or on another surface; one table serves both.
TEST(ConvertRect, TheTableFollowsTheSurfaceCodes) {
  const PixelLayout layout{16, 8, 0, 0};
  ColourLut lut(layout);
  FramebufferSurface a(20, 1, 1), b(20, 1, 1);
  std::uint32_t dst[20];
  a.plot(5, 0, rgb(10, 20, 30));
  convertRect(a, {0, 0, 20, 1}, dst, sizeof dst, lut);
  EXPECT_EQ(dst[5], windowPixel(rgb(10, 20, 30), layout));
  a.clear();
  a.plot(5, 0, rgb(40, 50, 60));  // the side code of the first colour, now another
  convertRect(a, {0, 0, 20, 1}, dst, sizeof dst, lut);
  EXPECT_EQ(dst[5], windowPixel(rgb(40, 50, 60), layout));
  b.plot(5, 0, rgb(70, 80, 90));
  convertRect(b, {0, 0, 20, 1}, dst, sizeof dst, lut);
  EXPECT_EQ(dst[5], windowPixel(rgb(70, 80, 90), layout));
  EXPECT_EQ(dst[4], 0u);
}

// At scale n each pixel of the rectangle is an n x n block of the window's pixels, off-palette
// colours too; the window's pixels outside the scaled rectangle are not touched.
TEST(ConvertRect, ScaledEachPixelIsABlock) {
  constexpr int kW = 37, kH = 5;
  FramebufferSurface s(kW, kH, 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      s.plot(float(x), float(y), x % 9 == 4 ? rgb(1, 2, 3 + x) : palette16((x + 3 * y) % 16));
  const PixelLayout layout{16, 8, 0, 0};
  for (const int n : {1, 2, 3}) {
    const int w = kW * n + 5, h = kH * n + 2;
    std::vector<std::uint32_t> dst(std::size_t(w * h), 1);
    ColourLut lut(layout);
    const PixelRect r{2, 1, kW - 3, kH};
    convertRectScaled(s, r, dst.data(), w * 4, lut, n);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= r.x0 * n && x < r.x1 * n && y >= r.y0 * n && y < r.y1 * n;
        ASSERT_EQ(dst[std::size_t(y * w + x)],
                  inside ? windowPixel(s.pixel(x / n, y / n), layout) : 1u)
            << "pixel " << x << ", " << y << " at scale " << n;
      }
    }
  }
}

// What one frame sends stays within the limit however scattered the changes, and covers every
// changed pixel; bands with the same span go as one rectangle.
TEST(DamageBands, FewRectanglesCoveringEveryChange) {
  constexpr int kW = 7680, kH = 4320;
  DamageBands bands;
  bands.reset(kW, kH);
  std::vector<PixelRect> added;
  std::uint64_t seed = 7;
  for (int k = 0; k < 20000; ++k) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const int x = int((seed >> 33) % kW), y = int((seed >> 17) % kH);
    added.push_back(PixelRect{x, y, x + 8, y + 8});
    bands.add(added.back());
  }
  for (const std::size_t limit : {std::size_t(1), std::size_t(32), std::size_t(10000)}) {
    if (limit != 1) {
      for (const PixelRect& r : added)
        bands.add(r);
    }
    std::vector<PixelRect> sent;
    bands.take(limit, [&](const PixelRect& r) { sent.push_back(r); });
    EXPECT_TRUE(bands.empty());
    ASSERT_LE(sent.size(), limit);
    ASSERT_FALSE(sent.empty());
    for (const PixelRect& a : added) {
      const PixelRect c{a.x0, a.y0, std::min(a.x1, kW), std::min(a.y1, kH)};
      const bool covered = std::any_of(sent.begin(), sent.end(), [&](const PixelRect& r) {
        return r.x0 <= c.x0 && r.y0 <= c.y0 && r.x1 >= c.x1 && r.y1 >= c.y1;
      });
      // A change across two bands is covered by the two together.
      const bool split = c.y0 / DamageBands::kRow != (c.y1 - 1) / DamageBands::kRow;
      ASSERT_TRUE(covered || split) << a.x0 << "," << a.y0 << " at limit " << limit;
    }
    for (const PixelRect& r : sent)
      ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= kW && r.y1 <= kH && !r.empty());
  }
  // A block sliding down, 8 pixels a frame: one rectangle of its height.
  bands.add(PixelRect{100, 13, 180, 61});
  std::vector<PixelRect> sent;
  bands.take(32, [&](const PixelRect& r) { sent.push_back(r); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0] == (PixelRect{100, 8, 180, 64}));
  bands.add(PixelRect{-5, kH - 3, 20, kH + 50});
  sent.clear();
  bands.take(32, [&](const PixelRect& r) { sent.push_back(r); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0] == (PixelRect{0, kH - 8, 20, kH}));
}

}  // namespace
}  // namespace stereo
