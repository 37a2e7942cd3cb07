// The depth reveal's matcher on pictures whose repeat distances are known exactly: synthetic
// fields, the box-shift square, the tilted plane and the wireframe cube; and the reveal picture
// with its fixed grey scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/render/bitmap_font.hpp"
#include "app/render/depth_reveal.hpp"
#include "engine/depth_picture.hpp"
#include "engine/random.hpp"
#include "engine/tick.hpp"
#include "test_support.hpp"

namespace stereo {
namespace {

// A picture drawn by one tick of scene n, as the renderer draws it.
std::vector<std::uint32_t> renderScene(int n, int width, int height, std::uint32_t seed = 7) {
  auto state = std::make_unique<SaverState>();
  FramebufferSurface surface(width, height);
  testing::CountingHost host(seed);
  runTick(*state, surface, host, n);
  return surface.expandColours();
}

// Random one-pixel dots, a fraction density of the pixels, in the seven bright colours; with a
// period, every row repeats with it exactly.
std::vector<std::uint32_t> dotField(int width, int height, double density, int period,
                                    std::uint32_t seed = 3) {
  Random r;
  r.seed(seed);
  std::vector<std::uint32_t> px(std::size_t(width) * std::size_t(height), 0);
  const int span = period > 0 ? period : width;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < span; ++x) {
      if (r.nextRandom() < density)
        px[std::size_t(y * width + x)] = std::uint32_t(palette16(int(9 + 7 * r.nextRandom())));
    }
    for (int x = span; x < width; ++x)
      px[std::size_t(y * width + x)] = px[std::size_t(y * width + x - span)];
  }
  return px;
}

// Of the pixels in [x0, x1) x [y0, y1): the share whose distance lies within tol of want(x, y).
template <typename Want>
double shareNear(const RepeatMap& m, int x0, int x1, int y0, int y1, double tol, Want want) {
  long in = 0, all = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      ++all;
      const float d = m.at(x, y);
      in += d != RepeatMap::kNoMatch && std::abs(d - want(x, y)) <= tol;
    }
  }
  return all ? double(in) / double(all) : 0;
}

double shareNear(const RepeatMap& m, int x0, int x1, int y0, int y1, double tol, double want) {
  return shareNear(m, x0, x1, y0, y1, tol, [want](int, int) { return want; });
}

TEST(DepthReveal, AFlatFieldRepeatsOnePeriodOnAndTheLastPeriodHasNoPartner) {
  // 600 wide: a period of 100, so shifts of 200 match too; the shorter one is the repeat.
  const int w = 600, h = 120;
  for (double density : {0.02, 0.2}) {
    const auto px = dotField(w, h, density, 100);
    const RepeatMap m = matchRepeats(px.data(), w, h);
    const int rx = m.windowWidth / 2, ry = m.windowHeight / 2;
    // A few sparse windows hold too few dots to say; none of the others is wrong.
    const double right = shareNear(m, rx, w - 100 - rx, ry, h - ry, 0.25, 100.0);
    const double matched = shareNear(m, rx, w - 100 - rx, ry, h - ry, 1e9, 0.0);
    EXPECT_GT(right, 0.97) << density;
    EXPECT_LT(matched - right, 0.001) << density;
    // Past 5 periods nothing repeats further right; a stray chance match at most.
    EXPECT_LT(shareNear(m, w - 100 + rx + 1, w, 0, h, 1000, 0.0), 0.02) << density;
  }
}

TEST(DepthReveal, DotsThatNeverRepeatAndABlankPictureHaveNoMatch) {
  const int w = 600, h = 120;
  const auto noise = dotField(w, h, 0.05, 0);
  const RepeatMap m = matchRepeats(noise.data(), w, h);
  EXPECT_LT(shareNear(m, 0, w, 0, h, 1000, 0.0), 0.01);
  const std::vector<std::uint32_t> blank(std::size_t(w) * h, 0);
  const RepeatMap b = matchRepeats(blank.data(), w, h);
  EXPECT_EQ(shareNear(b, 0, w, 0, h, 1000, 0.0), 0.0);
}

TEST(DepthReveal, SceneOneShowsTheSquareInTheFourthBandNearerAndItsNeighbourFarther) {
  // The tile in band 3 from 3.1w to 4.1w holds the pattern shifted by 0.1w: its own repeat lies
  // 0.9w on, while the stretch before it, from 2.1w to 3.0w, finds its pattern 1.1w on, inside
  // the square. Everywhere else a repeat is one period on.
  const int w = 960, h = 540;
  const double p = w / 6.0, band = h / 6.0;
  const auto px = renderScene(1, w, h);
  const RepeatMap m = matchRepeats(px.data(), w, h);
  const int mx = m.windowWidth / 2 + 2, my = m.windowHeight / 2 + 2;
  const int top = int(3 * band) + my, bottom = int(4 * band) - my;
  EXPECT_GT(shareNear(m, int(3.1 * p) + mx, int(4.1 * p) - mx, top, bottom, 1.0, 0.9 * p), 0.95);
  EXPECT_GT(shareNear(m, int(2.1 * p) + mx, int(3.0 * p) - mx, top, bottom, 1.0, 1.1 * p), 0.95);
  // Bands 1 and 5 are flat up to the last period, which has nothing to its right.
  for (int b : {1, 5}) {
    EXPECT_GT(
        shareNear(m, mx, int(5 * p) - mx, int(b * band) + my, int((b + 1) * band) - my, 0.5, p),
        0.97)
        << "band " << b;
  }
}

TEST(DepthReveal, SceneFifteenRampsSmoothlyFromOnePeriodAtTheTopToOnePointSixAtTheBottom) {
  // Row y holds dots whose relative height lies in [y / H, (y + 1) / H), repeated with the
  // period (SW / 6) * (0.6 * v + 1).
  const int w = 960, h = 540;
  const double p = w / 6.0;
  const auto px = renderScene(15, w, h);
  const RepeatMap m = matchRepeats(px.data(), w, h);
  const int mx = m.windowWidth / 2 + 2, my = m.windowHeight / 2 + 1;
  const auto want = [&](int, int y) { return p * (0.6 * (y + 0.5) / h + 1); };
  // Right of 4 periods the longest repeats have no partner left on the surface.
  EXPECT_GT(shareNear(m, mx, int(4 * p) - mx, my, h - my, 1.5, want), 0.95);
  // And row by row: the middle of every tenth of the height sits on the ramp to a pixel.
  for (int y = my; y < h - my; y += h / 10) {
    std::vector<float> row;
    for (int x = mx; x < int(4 * p) - mx; ++x) {
      if (m.at(x, y) != RepeatMap::kNoMatch) row.push_back(m.at(x, y));
    }
    ASSERT_FALSE(row.empty()) << "row " << y;
    std::nth_element(row.begin(), row.begin() + long(row.size() / 2), row.end());
    EXPECT_NEAR(row[row.size() / 2], want(0, y), 1.0) << "row " << y;
  }
}

TEST(DepthReveal, SceneTwentyOneShowsTheLargeSquareNearerThanTheFieldAndTheSmallOneInIt) {
  // Copies of the large square lie 0.95 periods apart, those of the small one a whole period.
  const int w = 960, h = 540;
  const double p = w / 6.0;
  const auto px = renderScene(21, w, h);
  const RepeatMap m = matchRepeats(px.data(), w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  const int largeTop = int(cy - h / 15.1) + 4, largeBottom = int(cy + h / 15.1) - 4;
  for (int n = -1; n <= 1; ++n) {
    const double r = n * 0.95 * p, o = n * p;
    // Left and right edges, one pixel column each, away from the corners.
    for (double x : {cx - w / 15.1 + r, cx + w / 15.1 + r}) {
      EXPECT_GT(shareNear(m, int(x), int(x) + 1, largeTop, largeBottom, 1.0, 0.95 * p), 0.9)
          << "large square edge at " << x;
    }
    const int smallTop = int(cy - h / 18.0) + 4, smallBottom = int(cy + h / 18.0) - 4;
    for (double x : {cx - w / 18.0 + o, cx + w / 18.0 + o}) {
      EXPECT_GT(shareNear(m, int(x), int(x) + 1, smallTop, smallBottom, 1.0, p), 0.9)
          << "small square edge at " << x;
    }
    // The top edge, a horizontal line, is placed by its ends.
    const int y = int(cy - h / 15.1);
    const int x0 = int(cx - w / 15.1 + r) + 4, x1 = int(cx + w / 15.1 + r) - 4;
    EXPECT_GT(shareNear(m, x0, x1, y, y + 1, 1.0, 0.95 * p), 0.9) << "top edge of copy " << n;
  }
}

TEST(DepthReveal, WarpedAndSqueezedTilesMatchTheirNeighbourAtAnySize) {
  // In scenes 11 (warped and plain columns) and 37 (a squeezed and stretched band) a dot's copy
  // in the next column lies 0.9 to 1.1 periods on, drifting across the tile, while the copy two
  // columns on is exact. The neighbour is what a viewer fuses, on a small picture as on a large.
  for (int scene : {11, 37}) {
    for (auto [w, h] : {std::pair{480, 270}, {1920, 1080}}) {
      const double p = w / 6.0;
      const auto px = renderScene(scene, w, h);
      const RepeatMap m = matchRepeats(px.data(), w, h);
      EXPECT_GT(shareNear(m, 0, int(4 * p), 0, h, 0.1 * p, p), 0.95)
          << "scene " << scene << " at " << w << "x" << h;
    }
  }
}

// Depths a viewer sees, in periods, from the scenes' formulas: at x periods from the left edge,
// v of the height down; NaN where a depth changes within margin periods, or nothing repeats.
double bandSeven(double x, double, double margin) {
  // Band 2 of scene 7 holds the field shifted left by 0.3 periods from 2 periods on: a dot at
  // x1 between 0.3 and 1 period of the plain field's second period comes again 0.7 periods on,
  // while the block repeats itself one period on to its end.
  if (x > 1.3 + margin && x < 2 - margin) return 0.7;
  if (x > 2 + margin && x < 5 - margin) return 1.0;
  return NAN;
}

double sceneForty(double x, double, double margin) {
  // Pairs of columns from 0, 2 and 4 periods: a copy squeezed to 0.85 of a period, a dot at
  // x1 (of a period) at 0.85 x1, then one stretched by 1.15 from 0.85, the dot at 0.85 + 1.15 x1.
  // Across the squeezed copy the distance to the next rises from 0.85 to 1.15 periods, across
  // the stretched one it falls back; the last stretched copy has no next.
  const double u = x - 2 * std::floor(x / 2);
  if (x > 4.85 - margin || std::abs(u - 0.85) < margin || u < margin || u > 2 - margin) return NAN;
  return u < 0.85 ? 0.85 + 0.3 * (u / 0.85) : 1.15 - 0.3 * ((u - 0.85) / 1.15);
}

double sceneFifteen(double x, double v, double margin) {
  // Every row repeats with 1 + 0.6 v periods; past 4.4 periods the longest have no partner.
  return x < 4.4 - margin ? 1 + 0.6 * v : NAN;
}

TEST(DepthReveal, TheNearestRepeatToAFractionOfAPixelAtFractionalAndWholePixelPeriods) {
  struct Case {
    int scene, width, height;
    int band;  // the tile row looked at; -1 for every row below the guide dots
    double (*depth)(double x, double v, double margin);
    double tolerance;  // periods
  };
  // 1280 wide has a period of 149 1/3 pixels, so that 0.7 periods fall between two pixels;
  // at 1920 and 960 it is a whole number, and the exact repeat two periods on matches too.
  const Case cases[] = {
      {7, 1280, 720, 2, bandSeven, 0.02},       {7, 1920, 1080, 2, bandSeven, 0.02},
      {40, 1920, 1080, -1, sceneForty, 0.03},   {40, 1280, 720, -1, sceneForty, 0.03},
      {40, 960, 1080, -1, sceneForty, 0.03},    {15, 1280, 720, -1, sceneFifteen, 0.03},
      {15, 1920, 2160, -1, sceneFifteen, 0.03},
  };
  for (const Case& c : cases) {
    const auto px = renderScene(c.scene, c.width, c.height);
    const RepeatMap m = matchRepeats(px.data(), c.width, c.height);
    const double p = c.width / 6.0, band = c.height / 6.0;
    const double margin = (m.windowWidth / 2 + 2) / p;
    const int my = m.windowHeight / 2 + 2;
    const int y0 = c.band >= 0 ? int(c.band * band) + my : c.height / 100 + 3 + my;
    const int y1 = c.band >= 0 ? int((c.band + 1) * band) - my : c.height;
    long all = 0, matched = 0, near = 0, far = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const double want = c.depth((x + 0.5) / p, (y + 0.5) / c.height, margin);
        if (std::isnan(want)) continue;
        ++all;
        const float d = m.at(x, y);
        if (d == RepeatMap::kNoMatch) continue;
        ++matched;
        near += std::abs(d / p - want) <= c.tolerance;
        far += d / p - want >= 0.5;
      }
    }
    ASSERT_GT(all, 1000) << "scene " << c.scene;
    const std::string what = "scene " + std::to_string(c.scene) + " at " + std::to_string(c.width) +
                             "x" + std::to_string(c.height);
    EXPECT_GT(double(near) / all, 0.97) << what;     // at its depth, not a pixel's steps off
    EXPECT_LT(double(far) / all, 0.002) << what;     // not the repeat two periods on
    EXPECT_GT(double(matched) / all, 0.98) << what;  // and shown nearly everywhere
  }
}

TEST(DepthReveal, EveryDistanceShownIsOneOfTheShiftsTried) {
  // Tried: from a pixel and a half below 0.7 periods to 2 periods. A plane through a window's
  // pairs may lie elsewhere at its centre, where they crowd to one side; in small pictures it
  // gave distances of a few pixels, and an index before the start of a row of counts.
  for (auto [w, h] : {std::pair{240, 135}, {13, 17}}) {
    const double p = w / 6.0;
    for (int scene = 1; scene <= 54; ++scene) {
      const auto px = renderScene(scene, w, h);
      const RepeatMap m = matchRepeats(px.data(), w, h);
      for (float d : m.distance) {
        if (d == RepeatMap::kNoMatch) continue;
        ASSERT_GE(d, std::floor(0.7 * p) - 1.5) << "scene " << scene << " at " << w << "x" << h;
        ASSERT_LE(d, std::floor(2 * p) + 0.5) << "scene " << scene << " at " << w << "x" << h;
      }
    }
  }
}

TEST(DepthReveal, ThePictureIsGreyNearLightFarDarkWithTheNoMatchColourAndAScaleBar) {
  RepeatMap m;
  m.width = 480;
  m.height = 270;
  m.period = 80;
  m.distance.assign(std::size_t(480 * 270), 80.0f);
  for (int y = 0; y < 270; ++y) {
    for (int x = 0; x < 480; ++x) {
      float& d = m.distance[std::size_t(y * 480 + x)];
      if (x < 100) d = 72;              // near
      if (x >= 200 && x < 300) d = 88;  // far
      if (x >= 400) d = RepeatMap::kNoMatch;
    }
  }
  const Image img = revealImage(m);
  EXPECT_EQ(img.width, 480);
  ASSERT_GT(img.height, 270);
  const auto grey = [&](int x) {
    const std::uint32_t c = img.at(x, 135);
    EXPECT_EQ(redOf(c), greenOf(c));
    EXPECT_EQ(greenOf(c), blueOf(c));
    return redOf(c);
  };
  EXPECT_GT(grey(50), grey(150));
  EXPECT_GT(grey(150), grey(250));
  EXPECT_EQ(img.at(450, 135), kNoMatchColour);
  // The strip below holds the gradient (every grey from near to far) and lettering.
  int lightest = 0, darkest = 255;
  for (int y = 270; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const std::uint32_t c = img.at(x, y);
      if (redOf(c) == greenOf(c) && greenOf(c) == blueOf(c) && redOf(c) > 0) {
        lightest = std::max(lightest, redOf(c));
        darkest = std::min(darkest, redOf(c));
      }
    }
  }
  EXPECT_GE(lightest, grey(50));
  EXPECT_LE(darkest, grey(250));
}

TEST(DepthReveal, OneDepthIsOneGreyInEveryPictureOnTheFixedScale) {
  // Greys in periods: 0.7 white, 1.9 the far grey, linear between, clamped outside.
  for (auto [periods, grey] :
       {std::pair{0.7, 255}, {1.0, 201}, {1.6, 94}, {1.9, 40}, {2.0, 40}, {0.5, 255}}) {
    EXPECT_EQ(depthColour(float(periods * 300), 300), packRgb(grey, grey, grey)) << periods;
  }
  EXPECT_EQ(depthColour(RepeatMap::kNoMatch, 300), kNoMatchColour);
  // Scene 4 raises a bar 1.1 periods deep out of its field, scene 5 one at 0.9: the field keeps
  // its grey in both, and in a picture of any other size.
  const auto fieldGrey = [](int scene, int w, int h) {
    const auto px = renderScene(scene, w, h);
    const Image img = revealImage(matchRepeats(px.data(), w, h));
    // The top band's middle, clear of the bars and of the guide dots.
    std::vector<std::uint32_t> band;
    for (int y = h / 12; y < h / 6; ++y) {
      for (int x = w / 12; x < w * 3 / 4; ++x)
        band.push_back(img.at(x, y));
    }
    std::nth_element(band.begin(), band.begin() + long(band.size() / 2), band.end());
    return band[band.size() / 2];
  };
  const std::uint32_t field = packRgb(201, 201, 201);
  EXPECT_EQ(fieldGrey(4, 480, 270), field);
  EXPECT_EQ(fieldGrey(5, 480, 270), field);
  EXPECT_EQ(fieldGrey(1, 720, 405), field);
}

TEST(DepthReveal, TheScaleBarIsLetteredWithTheFixedRangeWhateverThePictureHolds) {
  // A picture all at one depth still gets the whole scale, lettered NEAR 0.70 and 1.90 FAR.
  RepeatMap m;
  m.width = 720;
  m.height = 405;
  m.period = 120;
  m.distance.assign(std::size_t(720 * 405), 120.0f);
  Image img = revealImage(m);
  ASSERT_GT(img.height, 405);
  const auto lettered = [&](const std::string& text) {
    // The text's inked cells, as drawText lays them out at scale 2, somewhere in the strip.
    Image ink(textWidth(text, 2), kGlyphHeight * 2, 0);
    drawText(ink, 0, 0, text, 2, 1);
    for (int y = 405; y + ink.height <= img.height; ++y) {
      for (int x = 0; x + ink.width <= img.width; ++x) {
        bool same = true;
        for (int v = 0; v < ink.height && same; ++v) {
          for (int u = 0; u < ink.width && same; ++u)
            same = (ink.at(u, v) != 0) == (redOf(img.at(x + u, y + v)) > 200);
        }
        if (same) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(lettered("NEAR 0.70"));
  EXPECT_TRUE(lettered("1.90 FAR"));
  EXPECT_FALSE(lettered("NEAR 0.95"));  // the old range around the picture's own depths
  // A depth map's reveal spans the depths a map can hold, white to black.
  img = revealImage(m, kDepthMapReveal);
  EXPECT_TRUE(lettered("NEAR 0.70"));
  EXPECT_TRUE(lettered("1.00 FAR"));
  EXPECT_FALSE(lettered("1.90 FAR"));
}

TEST(DepthReveal, ADepthMapsRevealGivesBackTheMapsGreys) {
  // Grey g repeats 1 - 0.3 g / 255 periods on; its reveal shows g again, for every grey, and
  // clamps beyond: nearer than 0.7 white, farther than 1 black.
  for (int g = 0; g <= 255; ++g) {
    const float d = float(repeatPeriods(g) * 213.5);
    ASSERT_EQ(depthColour(d, 213.5, kDepthMapReveal), packRgb(g, g, g)) << g;
  }
  EXPECT_EQ(depthColour(0.6f * 100, 100, kDepthMapReveal), packRgb(255, 255, 255));
  EXPECT_EQ(depthColour(1.3f * 100, 100, kDepthMapReveal), packRgb(0, 0, 0));
  EXPECT_EQ(depthColour(RepeatMap::kNoMatch, 100, kDepthMapReveal), kNoMatchColour);
}

TEST(DepthReveal, AtMidpointsPutsEachPointBetweenItsCopiesAndTheNearerOneInFront) {
  // One row, 400 pixels: repeats read on the left copies, each moved half its repeat right.
  struct Case {
    const char* name;
    std::function<float(int)> left;                // the repeat read at x, or kNoMatch
    std::vector<std::pair<int, float>> midpoints;  // what pixel x shows then
  };
  constexpr float none = RepeatMap::kNoMatch;
  const Case cases[] = {
      {"flat: 80 px on from x + 40, nothing before or after",
       [](int x) { return x < 320 ? 80.0f : none; },
       {{0, none}, {39, none}, {40, 80}, {359, 80}, {360, none}, {399, none}}},
      {"a slope fills the pixels between",
       [](int x) { return float(60 + x / 10.0); },
       {{100, float(60 + (100 - 30) / 1.05 / 10)}, {200, float(60 + (200 - 30) / 1.05 / 10)}}},
      {"far then near: both reach 230..239, the near one shows",
       [](int x) { return x < 200 ? 80.0f : 60.0f; },
       {{229, 80}, {230, 60}, {239, 60}, {240, 60}}},
      {"near then far: between them nothing says",
       [](int x) { return x < 200 ? 60.0f : 80.0f; },
       {{229, 60}, {230, none}, {239, none}, {240, 80}}},
      {"no match moves nowhere",
       [](int x) { return x >= 100 && x < 110 ? none : 80.0f; },
       {{100, 80}, {139, 80}, {140, none}, {149, none}, {150, 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepeatMap m;
    m.width = 400;
    m.height = 1;
    m.period = 80;
    for (int x = 0; x < 400; ++x)
      m.distance.push_back(c.left(x));
    const RepeatMap moved = atMidpoints(m);
    ASSERT_EQ(moved.distance.size(), m.distance.size());
    for (auto [x, want] : c.midpoints)
      EXPECT_NEAR(moved.at(x, 0), want, 0.01) << "x " << x;
  }
}

}  // namespace
}  // namespace stereo
