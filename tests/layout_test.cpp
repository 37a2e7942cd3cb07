// Monitors cut into pictures: one per monitor, clones once, period limits, physical sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shell/layout.hpp"

namespace stereo {
namespace {

Monitor monitor(int x, int y, int w, int h, int mmW = 0, int mmH = 0) {
  return Monitor{"M", x, y, w, h, mmW, mmH};
}

std::string str(const PictureRect& p) {
  return std::to_string(p.monitor) + ":" + std::to_string(p.width) + "x" +
         std::to_string(p.height) + "+" + std::to_string(p.x) + "+" + std::to_string(p.y);
}

std::vector<std::string> strs(const std::vector<PictureRect>& pictures) {
  std::vector<std::string> out;
  for (const PictureRect& p : pictures)
    out.push_back(str(p));
  return out;
}

using Strings = std::vector<std::string>;

// Every pixel of the monitor in exactly one picture, the pictures a grid whose columns (rows)
// differ in width (height) by at most a pixel.
void expectTiles(const Monitor& m, const std::vector<PictureRect>& pictures) {
  std::vector<int> covered(std::size_t(m.width) * m.height, 0);
  int minW = m.width, maxW = 0, minH = m.height, maxH = 0;
  for (const PictureRect& p : pictures) {
    ASSERT_GE(p.x, m.x);
    ASSERT_GE(p.y, m.y);
    ASSERT_LE(p.x + p.width, m.x + m.width);
    ASSERT_LE(p.y + p.height, m.y + m.height);
    ASSERT_GT(p.width, 0);
    ASSERT_GT(p.height, 0);
    minW = std::min(minW, p.width), maxW = std::max(maxW, p.width);
    minH = std::min(minH, p.height), maxH = std::max(maxH, p.height);
    for (int y = p.y - m.y; y < p.y - m.y + p.height; ++y)
      for (int x = p.x - m.x; x < p.x - m.x + p.width; ++x)
        ++covered[std::size_t(y) * m.width + x];
  }
  for (std::size_t i = 0; i < covered.size(); ++i)
    ASSERT_EQ(covered[i], 1) << "pixel " << i % m.width << "," << i / m.width;
  EXPECT_LE(maxW - minW, 1);
  EXPECT_LE(maxH - minH, 1);
}

TEST(Layout, WithoutAPeriodLimitEachMonitorIsOnePicture) {
  EXPECT_EQ(strs(layoutPictures({monitor(0, 0, 1920, 1080, 531, 299)}, {})),
            Strings{"0:1920x1080+0+0"});
  // A 1920 + 1280 pair side by side: a picture each, in root coordinates, the shorter one's height.
  EXPECT_EQ(strs(layoutPictures({monitor(0, 0, 1920, 1080), monitor(1920, 0, 1280, 1024)}, {})),
            (Strings{"0:1920x1080+0+0", "1:1280x1024+1920+0"}));
  EXPECT_TRUE(layoutPictures({}, {}).empty());
}

TEST(Layout, ClonedRectanglesGiveOnePictureAndEmptyMonitorsNone) {
  // Clones of the first, and an output without a mode; the fourth keeps its index.
  const std::vector<Monitor> ms = {monitor(0, 0, 1920, 1080), monitor(0, 0, 1920, 1080),
                                   monitor(1920, 0, 0, 0), monitor(1920, 0, 1280, 1024),
                                   monitor(0, 0, 1920, 1080)};
  EXPECT_EQ(strs(layoutPictures(ms, {})), (Strings{"0:1920x1080+0+0", "3:1280x1024+1920+0"}));
  // The same origin but another size is a monitor of its own.
  EXPECT_EQ(layoutPictures({monitor(0, 0, 1920, 1080), monitor(0, 0, 1280, 1024)}, {}).size(), 2u);
  // The first of two clones states no size, the second 1000 mm: that size cuts the picture (four
  // columns at 50 mm and two rows), where 96 dpi alone would give two columns.
  const std::vector<Monitor> clones = {monitor(0, 0, 1920, 1080),
                                       monitor(0, 0, 1920, 1080, 1000, 563)};
  EXPECT_EQ(layoutPictures(clones, {50, 0}).size(), 4u * 2);
  EXPECT_EQ(layoutPictures({clones[0]}, {50, 0}).size(), 2u);
}

// The desks of today: the period a picture has, and how many pictures a monitor gets, for the
// widest periods a viewer can still fuse by looking through the screen.
TEST(Layout, PeriodLimitCutsCommonMonitors) {
  struct Case {
    const char* what;
    Monitor m;
    double periodMm;
    Strings pictures;
    double pictureMm;
  } cases[] = {
      {"24-inch at 50",
       monitor(0, 0, 1920, 1080, 531, 299),
       50,
       {"0:960x1080+0+0", "0:960x1080+960+0"},
       44.25},
      {"24-inch at 60",
       monitor(0, 0, 1920, 1080, 531, 299),
       60,
       {"0:960x1080+0+0", "0:960x1080+960+0"},
       44.25},
      {"27-inch at 50",
       monitor(0, 0, 2560, 1440, 597, 336),
       50,
       {"0:1280x1440+0+0", "0:1280x1440+1280+0"},
       49.75},
      {"27-inch at 60",
       monitor(0, 0, 2560, 1440, 597, 336),
       60,
       {"0:1280x1440+0+0", "0:1280x1440+1280+0"},
       49.75},
      // Three columns would be 1280x2160, tall and thin: two rows bring them near square.
      {"32-inch at 50",
       monitor(0, 0, 3840, 2160, 708, 398),
       50,
       {"0:1280x1080+0+0", "0:1280x1080+1280+0", "0:1280x1080+2560+0", "0:1280x1080+0+1080",
        "0:1280x1080+1280+1080", "0:1280x1080+2560+1080"},
       39.33},
      {"32-inch at 60",
       monitor(0, 0, 3840, 2160, 708, 398),
       60,
       {"0:1920x2160+0+0", "0:1920x2160+1920+0"},
       59.0},
      // A 14-inch laptop's 51.5 mm is within 60 mm: left whole.
      {"14-inch at 60", monitor(0, 0, 1920, 1080, 309, 174), 60, {"0:1920x1080+0+0"}, 51.5},
      // A portrait monitor: one column is narrow enough, two rows keep the pictures near square.
      {"portrait 24-inch at 50",
       monitor(0, 0, 1080, 1920, 299, 531),
       50,
       {"0:1080x960+0+0", "0:1080x960+0+960"},
       49.83},
      // Placed right of another: the pictures lie on it, in root coordinates.
      {"24-inch at 1920,0",
       monitor(1920, 40, 1920, 1080, 531, 299),
       50,
       {"0:960x1080+1920+40", "0:960x1080+2880+40"},
       44.25},
  };
  for (const Case& c : cases) {
    const LayoutOptions options{c.periodMm, 0};
    const std::vector<PictureRect> pictures = layoutPictures({c.m}, options);
    EXPECT_EQ(strs(pictures), c.pictures) << c.what;
    ASSERT_FALSE(pictures.empty());
    const double period = periodMmOf(c.m, pictures[0].width, options);
    EXPECT_NEAR(period, c.pictureMm, 0.01) << c.what;
    EXPECT_LE(period, c.periodMm) << c.what;
    // One column fewer would be too wide: the fewest columns.
    const int columns = c.m.width / pictures[0].width;
    if (columns > 1) {
      EXPECT_GT(periodMmOf(c.m, c.m.width / (columns - 1), options), c.periodMm) << c.what;
    }
  }
}

TEST(Layout, ImplausiblePhysicalSizesCountAs96Dpi) {
  constexpr double k96 = 96 / 25.4;
  struct Case {
    const char* what;
    Monitor m;
    double pixelsPerMm;  // k96 where the size is not believed
  } cases[] = {
      {"unknown", monitor(0, 0, 1920, 1080, 0, 0), k96},
      {"width only", monitor(0, 0, 1920, 1080, 531, 0), k96},
      {"shape as 16:9 cm", monitor(0, 0, 1920, 1080, 160, 90), k96},
      {"shape as 16:10 cm", monitor(0, 0, 1920, 1200, 160, 100), k96},
      {"projector, wrong shape", monitor(0, 0, 1280, 1024, 1600, 900), k96},
      {"one mm per side", monitor(0, 0, 1920, 1080, 1, 1), k96},
      {"a thousand dpi", monitor(0, 0, 3840, 2160, 90, 50), k96},
      {"ten dpi", monitor(0, 0, 1920, 1080, 4877, 2743), k96},
      {"85-inch television", monitor(0, 0, 1920, 1080, 1882, 1059), 1920.0 / 1882},
      {"14-inch 4K laptop", monitor(0, 0, 3840, 2160, 309, 174), 3840.0 / 309},
      {"24-inch", monitor(0, 0, 1920, 1080, 531, 299), 1920.0 / 531},
      // A rotated output whose size is given unrotated: believed with its sides swapped.
      {"portrait, size unrotated", monitor(0, 0, 1080, 1920, 531, 299), 1080.0 / 299},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plausibleSize(c.m), c.pixelsPerMm != k96) << c.what;
    EXPECT_DOUBLE_EQ(pixelsPerMm(c.m, {}), c.pixelsPerMm) << c.what;
  }
  // At 96 dpi a 1920-pixel monitor is 508 mm: two columns at 50 mm, whatever it claimed.
  EXPECT_EQ(layoutPictures({monitor(0, 0, 1920, 1080, 160, 90)}, {50, 0}).size(), 2u);
  // Believed, the same claim would have kept one picture (a 27 mm period).
  EXPECT_EQ(layoutPictures({monitor(0, 0, 1920, 1080, 162, 91)}, {50, 0}).size(), 1u);
}

TEST(Layout, DpiOptionOverridesEveryMonitorsSize) {
  const Monitor m = monitor(0, 0, 1920, 1080, 531, 299);
  // 200 dpi: 244 mm across, a 41 mm period, one picture.
  EXPECT_EQ(layoutPictures({m}, {50, 200}).size(), 1u);
  // 48 dpi: 1016 mm across, four columns (period 42 mm) and two rows.
  const std::vector<PictureRect> pictures = layoutPictures({m}, {50, 48});
  EXPECT_EQ(strs(pictures), (Strings{"0:480x540+0+0", "0:480x540+480+0", "0:480x540+960+0",
                                     "0:480x540+1440+0", "0:480x540+0+540", "0:480x540+480+540",
                                     "0:480x540+960+540", "0:480x540+1440+540"}));
  EXPECT_DOUBLE_EQ(periodMmOf(m, 480, {50, 48}), 80 / 48.0 * 25.4);
  // Also for a monitor that states nothing.
  EXPECT_DOUBLE_EQ(pixelsPerMm(monitor(0, 0, 800, 600), {0, 48}), 48 / 25.4);
}

TEST(Layout, OddSizesTileExactly) {
  struct Case {
    Monitor m;
    double periodMm, dpi;
    std::size_t pictures;
  } cases[] = {
      {monitor(0, 0, 1921, 1081), 50, 0, 2},  // 508 mm: two of 960 and 961
      {monitor(5, 7, 1367, 769), 20, 0, 8},   // four columns, two rows: 341/342 x 384/385
      {monitor(0, 0, 3841, 2161, 708, 398), 50, 0, 6},
      {monitor(0, 0, 1001, 3, 0, 0), 5, 0, 3},  // a 3-pixel strip: the narrowest columns, one row
      {monitor(0, 0, 7, 5, 0, 0), 1, 1, 1},     // smaller than the narrowest picture: one
      {monitor(0, 0, 1, 1, 0, 0), 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m.width) + "x" + std::to_string(c.m.height));
    const std::vector<PictureRect> pictures = layoutPictures({c.m}, {c.periodMm, c.dpi});
    EXPECT_EQ(pictures.size(), c.pictures);
    expectTiles(c.m, pictures);
  }
}

TEST(Layout, PicturesAreNeverCutNarrowerOrShorterThanTheFloor) {
  // The shortest period at the lowest dots per inch (8 pixels): the limit alone would cut each
  // monitor into hundreds of pictures a few dozen pixels wide.
  struct Case {
    Monitor m;
    double periodMm, dpi;
    int columns, rows;
  } cases[] = {
      {monitor(0, 0, 1920, 1080), 10, 20, 6, 3},    // 320 x 360
      {monitor(0, 0, 3840, 2160), 10, 20, 12, 7},   // 320 x 308/309
      {monitor(0, 0, 7680, 4320), 10, 20, 25, 14},  // 307/308 x 308/309
      {monitor(0, 0, 1080, 1920), 10, 20, 3, 5},    // portrait: 360 x 384
      {monitor(0, 0, 3840, 400), 10, 20, 12, 1},    // a strip: one row
      {monitor(0, 0, 1920, 1080), 10, 0, 6, 3},     // 96 dpi: 9 columns of 213 asked for
      {monitor(0, 0, 299, 2000), 10, 20, 1, 6},     // narrower than the floor: one column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m.width) + "x" + std::to_string(c.m.height));
    const std::vector<PictureRect> pictures = layoutPictures({c.m}, {c.periodMm, c.dpi});
    const auto firstRow = std::count_if(pictures.begin(), pictures.end(),
                                        [](const PictureRect& p) { return p.y == 0; });
    EXPECT_EQ(firstRow, c.columns);
    EXPECT_EQ(pictures.size(), std::size_t(c.columns) * std::size_t(c.rows));
    for (const PictureRect& p : pictures) {
      EXPECT_GE(p.width, std::min(c.m.width, kMinPictureSide));
      EXPECT_GE(p.height, kMinPictureSide);
    }
    expectTiles(c.m, pictures);
  }
  // Where the limit asks for pictures wider than that, it is met as before: 3840 pixels at 96
  // dpi, a 20 mm period, nine columns of 426 and five rows.
  EXPECT_EQ(layoutPictures({monitor(0, 0, 3840, 2160)}, {20, 96}).size(), 9u * 5);
}

TEST(Layout, OptionsOutOfRangeMeanOffAndOwnSize) {
  const Monitor m = monitor(0, 0, 1920, 1080, 531, 299);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const LayoutOptions& o : {LayoutOptions{-50, 0}, LayoutOptions{nan, 0},
                                 LayoutOptions{inf, 0}, LayoutOptions{0, 96}}) {
    EXPECT_EQ(strs(layoutPictures({m}, o)), Strings{"0:1920x1080+0+0"});
  }
  EXPECT_DOUBLE_EQ(pixelsPerMm(m, {0, -10}), 1920.0 / 531);
  EXPECT_DOUBLE_EQ(pixelsPerMm(m, {0, nan}), 1920.0 / 531);
}

// The pixel scale: as given; else the desktop's scale above 1 rounded, halves up; else the
// believed size (or --dpi) in pixels of about 0.28 mm; else 1.
TEST(Layout, PixelScaleFollowsTheDesktopThenTheMonitorsSize) {
  const auto scaled = [](Monitor m, double desktop) {
    m.desktopScale = desktop;
    return m;
  };
  const struct {
    const char* what;
    Monitor m;
    LayoutOptions o;
    int scale;
  } cases[] = {
      {"24-inch 1080p", monitor(0, 0, 1920, 1080, 531, 299), {}, 1},
      {"27-inch 1440p", monitor(0, 0, 2560, 1440, 597, 336), {}, 1},
      {"27-inch 4K", monitor(0, 0, 3840, 2160, 597, 336), {}, 2},
      {"32-inch 8K", monitor(0, 0, 7680, 4320, 708, 398), {}, 3},
      {"13-inch 2560x1600", monitor(0, 0, 2560, 1600, 286, 179), {}, 3},
      {"unknown size", monitor(0, 0, 3840, 2160), {}, 1},
      {"unbelievable size", monitor(0, 0, 3840, 2160, 160, 90), {}, 1},
      {"unknown size, --dpi 163", monitor(0, 0, 3840, 2160), {0, 163}, 2},
      {"desktop at 2", scaled(monitor(0, 0, 1920, 1080, 531, 299), 2), {}, 2},
      {"desktop at 1.5", scaled(monitor(0, 0, 3840, 2160), 1.5), {}, 2},
      {"desktop at 1.25 over a 4K's size",
       scaled(monitor(0, 0, 3840, 2160, 597, 336), 1.25),
       {},
       1},
      {"desktop at 1 says nothing: a 4K's size",
       scaled(monitor(0, 0, 3840, 2160, 597, 336), 1),
       {},
       2},
      {"desktop at 1, size unknown", scaled(monitor(0, 0, 3840, 2160), 1), {}, 1},
      {"given 1 on a 4K", monitor(0, 0, 3840, 2160, 597, 336), {0, 0, 1}, 1},
      {"given 3 over the desktop's 2", scaled(monitor(0, 0, 3840, 2160), 2), {0, 0, 3}, 3},
      {"given beyond the limit", monitor(0, 0, 3840, 2160), {0, 0, 99}, kMaxPixelScale},
      {"desktop beyond the limit", scaled(monitor(0, 0, 3840, 2160), 40), {}, kMaxPixelScale},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pixelScaleOf(c.m, c.o), c.scale) << c.what;
}

// Every picture has its monitor's scale, lowered where it would be drawn less than a pixel wide.
TEST(Layout, PicturesCarryTheirMonitorsPixelScale) {
  const Monitor hidpi = monitor(0, 0, 3840, 2160, 597, 336);
  const std::vector<PictureRect> pictures =
      layoutPictures({hidpi, monitor(3840, 0, 1920, 1080, 531, 299)}, {50, 0});
  ASSERT_EQ(pictures.size(), 4u);  // two side by side on each
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_EQ(pictures[k].scale, k < 2 ? 2 : 1) << k;
  const std::vector<PictureRect> strip = layoutPictures({monitor(0, 0, 2, 900)}, {0, 0, 4});
  ASSERT_EQ(strip.size(), 1u);
  EXPECT_EQ(strip[0].scale, 2);
}

}  // namespace
}  // namespace stereo
