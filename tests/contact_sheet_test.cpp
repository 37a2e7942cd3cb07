// Thumbnails by area averaging and the labelled grid of all scenes.
#include <gtest/gtest.h>

#include <set>

#include "app/bitmap_font.hpp"
#include "app/contact_sheet.hpp"

namespace stereo {
namespace {

TEST(ContactSheet, AveragingKeepsEveryLoneDotAsAFaintPixel) {
  // One white dot in each 6 x 6 block: dropping pixels would keep a dot or lose it whole.
  Image src(12, 12, 0);
  for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {3, 8}, {10, 10}})
    src.at(x, y) = packRgb(255, 255, 255);
  const Image out = downscaleArea(src.pixels.data(), 12, 12, 2, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(out.at(x, y), packRgb(7, 7, 7)) << x << "," << y;  // 255 / 36, rounded
  }
}

TEST(ContactSheet, AFractionalScaleSharesEdgePixelsAndKeepsTheMean) {
  // 10 -> 3: every output pixel covers 3 1/3 input pixels each way.
  Image src(10, 10, 0);
  long total = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const int v = (x * 37 + y * 91) % 256;
      src.at(x, y) = packRgb(v, 255 - v, 128);
      total += v;
    }
  }
  const Image out = downscaleArea(src.pixels.data(), 10, 10, 3, 3);
  long sum = 0;
  for (std::uint32_t c : out.pixels) {
    sum += redOf(c);
    EXPECT_EQ(redOf(c) + greenOf(c), 255);  // each channel on its own, rounded once
    EXPECT_EQ(blueOf(c), 128);
  }
  EXPECT_NEAR(double(sum) / 9, double(total) / 100, 0.5);
  // Pixel (3, 0) is split a third into output column 0 and two thirds into column 1.
  Image edge(10, 10, 0);
  for (int y = 0; y < 10; ++y)
    edge.at(3, y) = packRgb(255, 0, 0);
  const Image split = downscaleArea(edge.pixels.data(), 10, 10, 3, 3);
  EXPECT_EQ(redOf(split.at(0, 1)), 26);  // 255 * (1/3) / (10/3)
  EXPECT_EQ(redOf(split.at(1, 1)), 51);  // 255 * (2/3) / (10/3)
  EXPECT_EQ(redOf(split.at(2, 1)), 0);
}

TEST(ContactSheet, GridHasEveryThumbnailInOrderWithItsNumberUnderIt) {
  std::vector<Image> thumbs;
  for (int k = 0; k < 54; ++k)
    thumbs.emplace_back(40, 24, packRgb(10 + k, 0, 200));
  const Image sheet = composeContactSheet(thumbs);
  // 9 columns, 6 rows; find each thumbnail by its colour and the ink of a label below it.
  std::vector<int> left(54, -1), top(54, -1);
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      const std::uint32_t c = sheet.at(x, y);
      if (blueOf(c) == 200 && left[std::size_t(redOf(c) - 10)] < 0) {
        left[std::size_t(redOf(c) - 10)] = x;
        top[std::size_t(redOf(c) - 10)] = y;
      }
    }
  }
  std::set<std::vector<std::uint32_t>> labels;
  for (int k = 0; k < 54; ++k) {
    ASSERT_GE(left[std::size_t(k)], 0) << "thumbnail " << k + 1;
    if (k % 9) {
      EXPECT_GT(left[std::size_t(k)], left[std::size_t(k - 1)]);
    }
    if (k >= 9) {
      EXPECT_GT(top[std::size_t(k)], top[std::size_t(k - 9)]);
    }
    // The label: the strip under the thumbnail, as wide as it.
    std::vector<std::uint32_t> strip;
    int ink = 0;
    for (int y = top[std::size_t(k)] + 24; y < top[std::size_t(k)] + 24 + 6 + 14; ++y) {
      for (int x = left[std::size_t(k)]; x < left[std::size_t(k)] + 40; ++x) {
        strip.push_back(sheet.at(x, y));
        ink += redOf(sheet.at(x, y)) > 200 && blueOf(sheet.at(x, y)) > 200;
      }
    }
    EXPECT_GT(ink, 20) << "label of " << k + 1;
    labels.insert(strip);
  }
  EXPECT_EQ(labels.size(), 54u);  // 45 and 54, 12 and 21 all differ
}

TEST(ContactSheet, EveryOneOfTheFiftyFourScenesDrawsItsThumbnail) {
  const Image sheet = renderContactSheet(7, 120, 68, 15);
  int tw = 0, th = 0;
  thumbnailSize(120, 68, tw, th);
  EXPECT_EQ(tw, 120);
  const Image again = renderContactSheet(7, 120, 68, 15);
  EXPECT_EQ(sheet.pixels, again.pixels);  // a seed gives one sheet
  // Cells of the grid: count the coloured, non-grey pixels inside each.
  const int gap = (sheet.width - 9 * tw) / 10;
  const int cellHeight = (sheet.height - gap) / 6;
  for (int k = 0; k < 54; ++k) {
    const int x0 = gap + (k % 9) * (tw + gap), y0 = gap + (k / 9) * cellHeight;
    int coloured = 0;
    for (int y = y0; y < y0 + th; ++y) {
      for (int x = x0; x < x0 + tw; ++x) {
        const std::uint32_t c = sheet.at(x, y);
        coloured += !(redOf(c) == greenOf(c) && greenOf(c) == blueOf(c));
      }
    }
    EXPECT_GT(coloured, tw * th / 20) << "scene " << k + 1;
  }
}

}  // namespace
}  // namespace stereo
