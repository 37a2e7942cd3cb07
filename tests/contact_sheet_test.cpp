// Thumbnails by area averaging, of pictures and of depth maps, the labelled grid of all scenes
// and the label wrapping.
#include <gtest/gtest.h>

#include <set>

#include "app/render/bitmap_font.hpp"
#include "app/render/contact_sheet.hpp"
#include "engine/tick.hpp"
#include "test_support.hpp"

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
  const Image sheet = composeContactSheet(thumbs, sceneNumbers());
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
  const Image sheet = renderContactSheets(7, 120, 68, 15, false).dots;
  int tw = 0, th = 0;
  thumbnailSize(120, 68, tw, th);
  EXPECT_EQ(tw, 120);
  const ContactSheets again = renderContactSheets(7, 120, 68, 15, false);
  EXPECT_EQ(sheet.pixels, again.dots.pixels);  // a seed gives one sheet
  EXPECT_EQ(again.depth.width, 0);             // and no depth sheet unless asked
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

TEST(ContactSheet, DepthThumbnailsAverageMatchedDistancesAndTurnRedOnlyWhereMostIsUnmatched) {
  // 6 x 2 -> 3 x 1: each output pixel covers a 2 x 2 block, period 100.
  RepeatMap m;
  m.width = 6;
  m.height = 2;
  m.period = 100;
  const float none = RepeatMap::kNoMatch;
  m.distance = {90, 110, 100,  none, none, none,  //
                90, 110, none, none, 100,  none};
  const Image out = downscaleDepth(m, 3, 1);
  EXPECT_EQ(out.at(0, 0), depthColour(100, 100));  // 0.9 and 1.1 average to the field
  EXPECT_EQ(out.at(1, 0), kNoMatchColour);         // three of four unmatched
  EXPECT_EQ(out.at(2, 0), kNoMatchColour);
  // Half matched shows the matched half's depth, untouched by the red beside it.
  m.distance = {130, none, 100, 100, 100, 100,  //
                130, none, 100, 100, 100, 100};
  EXPECT_EQ(downscaleDepth(m, 3, 1).at(0, 0), depthColour(130, 100));
}

TEST(ContactSheet, LabelsWrapBetweenWordsAndSplitOnlyAWordWiderThanALine) {
  struct Case {
    const char* text;
    int width, scale;
    std::vector<std::string> lines;
  };
  // At scale 1 a line of n characters is 6n - 1 pixels wide.
  const Case cases[] = {
      {"12 A TILTED PLANE", 200, 1, {"12 A TILTED PLANE"}},
      {"12 A TILTED PLANE", 59, 1, {"12 A", "TILTED", "PLANE"}},  // 10 characters a line
      {"7 A BLOCK OF FOUR BANDS, THE OPPOSITE PROFILE",
       119,
       2,
       {"7 A BLOCK", "OF FOUR", "BANDS, THE", "OPPOSITE", "PROFILE"}},  // 10 at scale 2
      {"A  CHECKERBOARD ", 35, 1, {"A", "CHECKE", "RBOARD"}},
      {"", 100, 1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapText(c.text, c.width, c.scale), c.lines) << c.text << " in " << c.width;
}

// The cell of thumbnail k in a sheet of 54 plain thumbnails, each drawn in its own colour.
struct Cell {
  int left = -1, top = -1;
};
std::vector<Cell> findThumbnails(const Image& sheet) {
  std::vector<Cell> cells(54);
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      const std::uint32_t c = sheet.at(x, y);
      if (blueOf(c) == 200 && greenOf(c) == 0 && redOf(c) >= 10 && redOf(c) < 64 &&
          cells[std::size_t(redOf(c) - 10)].left < 0)
        cells[std::size_t(redOf(c) - 10)] = {x, y};
    }
  }
  return cells;
}

TEST(ContactSheet, EveryDescriptionIsWrittenInFullUnderItsThumbnail) {
  const std::vector<std::string> labels = sceneDescriptions();
  EXPECT_EQ(labels[14], "15 A TILTED PLANE");
  EXPECT_EQ(labels[19], "20 TWO RAMPS MEETING A FLAT MIDDLE THIRD, REVERSED");
  std::vector<Image> thumbs;
  for (int k = 0; k < 54; ++k)
    thumbs.emplace_back(320, 180, packRgb(10 + k, 0, 200));
  const Image sheet = composeContactSheet(thumbs, labels);
  const std::vector<Cell> cells = findThumbnails(sheet);
  // At 320 pixels every description fits three lines of lettering two cells a pixel; each is
  // there whole, line by line, and nothing else is inked in its cell.
  for (int k = 0; k < 54; ++k) {
    const Cell& at = cells[std::size_t(k)];
    ASSERT_GE(at.left, 0) << "thumbnail " << k + 1;
    const std::vector<std::string> lines = wrapText(labels[std::size_t(k)], 320, 2);
    ASSERT_LE(lines.size(), 3u) << labels[std::size_t(k)];
    Image want(320, 3 * 18, 0);
    for (std::size_t n = 0; n < lines.size(); ++n)
      drawText(want, 0, int(n) * 18, lines[n], 2, 1);
    int wrong = 0, inked = 0;
    for (int v = 0; v < want.height; ++v) {
      for (int u = 0; u < want.width; ++u) {
        const bool ink = redOf(sheet.at(at.left + u, at.top + 180 + 6 + v)) > 200;
        wrong += ink != (want.at(u, v) != 0);
        inked += ink;
      }
    }
    EXPECT_EQ(wrong, 0) << labels[std::size_t(k)];
    EXPECT_GT(inked, 0) << labels[std::size_t(k)];
  }
}

TEST(ContactSheet, TheDepthSheetHasEveryScenesDepthMapAndTheScaleBar) {
  // At 240 x 135 the thumbnails are the pictures themselves: no averaging between the map and
  // the sheet.
  const ContactSheets sheets = renderContactSheets(7, 240, 135, 15, true);
  ASSERT_GT(sheets.depth.width, 0);
  // Nine columns of 240 and the gaps (the widest word is narrower than a thumbnail). How high
  // the labels under them are depends on how the descriptions wrap: each row of maps is found
  // where its first map is, the rest of the row level with it.
  EXPECT_EQ(sheets.depth.width, 12 + 9 * (240 + 12));
  std::vector<int> rowTop;
  for (int k = 0; k < 54; ++k) {
    const int x0 = 12 + (k % 9) * 252;
    // The map of the scene's full-size picture, as the reveal draws it.
    auto state = std::make_unique<SaverState>();
    FramebufferSurface surface(240, 135);
    testing::CountingHost host(7);
    runTick(*state, surface, host, k + 1);
    const RepeatMap map = matchRepeats(surface.expandColours().data(), 240, 135);
    const Image want = downscaleDepth(map, 240, 135);
    const auto sameAt = [&](int y0) {
      for (int y = 0; y < 135; ++y) {
        for (int x = 0; x < 240; ++x) {
          if (sheets.depth.at(x0 + x, y0 + y) != want.at(x, y)) return false;
        }
      }
      return true;
    };
    int y0 = -1;
    if (k % 9 == 0) {
      // Below the row above and its labels, which take at least a line.
      for (int y = rowTop.empty() ? 12 : rowTop.back() + 135 + 6 + 7 + 12;
           y0 < 0 && y + 135 <= sheets.depth.height; ++y) {
        if (sameAt(y)) y0 = y;
      }
      ASSERT_GE(y0, 0) << "no map of scene " << k + 1 << " in its column";
      rowTop.push_back(y0);
    } else {
      y0 = rowTop.back();
      EXPECT_TRUE(sameAt(y0)) << "scene " << k + 1;
    }
    // Nothing repeats right of five periods: the last column is red.
    int red = 0;
    for (int y = 0; y < 135; ++y)
      red += sheets.depth.at(x0 + 239, y0 + y) == kNoMatchColour;
    EXPECT_GT(red, 120) << "scene " << k + 1;
  }
  // The rows start one gap from the top and lie evenly apart; the last one's labels and the
  // scale bar's strip fit below it.
  EXPECT_EQ(rowTop[0], 12);
  for (std::size_t r = 2; r < rowTop.size(); ++r)
    EXPECT_EQ(rowTop[r] - rowTop[r - 1], rowTop[1] - rowTop[0]);
  EXPECT_EQ(sheets.depth.height, rowTop[5] + (rowTop[1] - rowTop[0]) + 22);
  // The bottom strip holds the gradient from white to the far grey.
  bool white = false, far = false;
  for (int y = sheets.depth.height - 11; y < sheets.depth.height; ++y) {
    for (int x = 0; x < sheets.depth.width; ++x) {
      white |= sheets.depth.at(x, y) == depthColour(0.7f, 1);
      far |= sheets.depth.at(x, y) == depthColour(1.9f, 1);
    }
  }
  EXPECT_TRUE(white && far);
}

}  // namespace
}  // namespace stereo
