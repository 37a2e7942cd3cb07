// Depth maps drawn as stereograms, read back with the depth reveal: a sphere on a plane, a step,
// text in the built-in font and a thin bar in front of a wide one, each surface at its own
// repeat distance, the background beside them at the field's period (no echoes), and the strip
// that only one eye sees beside a near edge without a false depth. Also the tick's look (the
// scenes' density, order and guide dots), its reproducibility, and the scaling of a map to the
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/render/bitmap_font.hpp"
#include "app/render/depth_reveal.hpp"
#include "engine/depth_picture.hpp"
#include "engine/tick.hpp"
#include "test_support.hpp"

namespace stereo {
namespace {

constexpr int kW = 1280, kH = 720;

// A map at the drawn size, so that what is drawn is exactly the map: grey(x, y) 0..255.
GreyImage makeMap(int w, int h, const std::function<double(int, int)>& grey) {
  GreyImage map{w, h, std::vector<std::uint16_t>(std::size_t(w) * std::size_t(h))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      map.values[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
          std::uint16_t(std::lround(std::clamp(grey(x, y), 0.0, 255.0) * 257));
  return map;
}

std::vector<std::uint32_t> drawMap(const GreyImage& map, int w, int h, std::uint32_t seed = 7) {
  auto state = std::make_unique<SaverState>();
  FramebufferSurface surface(w, h);
  testing::CountingHost host(seed);
  runDepthTick(*state, surface, host, map);
  return surface.expandColours();
}

// What the reveal reads back of a map drawn from it.
struct ReadBack {
  GreyImage map;
  RepeatMap reveal;
  double period;

  explicit ReadBack(GreyImage m) : map(std::move(m)) {
    const auto px = drawMap(map, map.width, map.height);
    reveal = matchRepeats(px.data(), map.width, map.height);
    period = map.width / 6.0;
  }

  double repeatAt(int x, int y) const { return repeatPeriods(map.at(x, y) / 257.0); }

  // Of the surface's pixels (where `on` holds, at least `margin` pixels inside it along the row),
  // the share read back within 0.03 periods of their depth. A point of the surface is seen where
  // the two eyes' copies lie, half its repeat distance to either side, and the repeats matched
  // are read on the left copy.
  double shareReadBack(const std::function<bool(int, int)>& on, int margin) const {
    long right = 0, all = 0;
    const int ry = reveal.windowHeight / 2;
    for (int y = ry; y < map.height - ry; ++y) {
      for (int x = margin; x < map.width - margin; ++x) {
        if (!on(x, y) || !on(x - margin, y) || !on(x + margin, y)) continue;
        const double want = repeatAt(x, y) * period;
        const int left = int(std::lround(x - want / 2));
        if (left < 0 || left + want >= map.width - 1) continue;
        ++all;
        const float got = reveal.at(left, y);
        right += got != RepeatMap::kNoMatch && std::abs(got - want) <= 0.03 * period;
      }
    }
    return all ? double(right) / double(all) : -1;
  }

  // Of the reveal's pixels in [x0, x1) x rows, the share that reads a depth (a match) other than
  // the given repeat distances (periods, within 0.03): a depth that nothing in the map has.
  double shareFalse(int x0, int x1, int y0, int y1, std::initializer_list<double> allowed) const {
    long wrong = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        ++all;
        const float got = reveal.at(x, y);
        if (got == RepeatMap::kNoMatch) continue;
        bool ok = false;
        for (double a : allowed)
          ok = ok || std::abs(got / period - a) <= 0.03;
        wrong += !ok;
      }
    }
    return all ? double(wrong) / double(all) : -1;
  }
};

TEST(DepthPicture, SphereOnAPlaneReadsBackItsDepth) {
  const double cx = kW / 2.0, cy = kH / 2.0, r = 200;
  auto grey = [&](int x, int y) {
    const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r);
    return d2 < 1 ? 80 + 175 * std::sqrt(1 - d2) : 80.0;
  };
  const ReadBack rb(makeMap(kW, kH, grey));
  auto inside = [&](int x, int y) { return std::hypot(x - cx, y - cy) < r - 12; };
  auto plane = [&](int x, int y) { return std::hypot(x - cx, y - cy) > r + 12; };
  EXPECT_GT(rb.shareReadBack(inside, 0), 0.9);
  EXPECT_GT(rb.shareReadBack(plane, 0), 0.95);
}

// A step, text and a thin bar in front of a wide one: flat surfaces with sharp edges.
struct FlatCase {
  const char* name;
  int width, height;
  std::function<double(int, int)> grey;
  std::vector<double> greys;  // the surfaces' greys, the background first
};

GreyImage textMap() {
  Image text(kW, kH);
  drawText(text, 150, 250, "DEPTH", 36, packRgb(255, 255, 255));
  return makeMap(kW, kH, [text](int x, int y) { return redOf(text.at(x, y)) ? 255.0 : 0.0; });
}

TEST(DepthPicture, FlatSurfacesReadBackTheirDepthWithoutEchoOrFalseDepth) {
  auto step = [](int x, int y) { return x >= 480 && x < 800 && y >= 200 && y < 520 ? 255 : 0; };
  const FlatCase cases[] = {
      {"step", kW, kH, step, {0, 255}},
      {"step at 2560x1440",
       2560,
       1440,
       [step](int x, int y) { return step(x / 2, y / 2); },
       {0, 255}},
      {"thin bar in front of a wide one",
       kW,
       kH,
       [](int x, int y) {
         if (y < 150 || y >= 570) return 0.0;
         if (x >= 620 && x < 660) return 255.0;  // a fifth of a period wide
         return x >= 400 && x < 900 ? 128.0 : 0.0;
       },
       {0, 128, 255}},
  };
  for (const FlatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadBack rb(makeMap(c.width, c.height, c.grey));
    for (double g : c.greys) {
      auto on = [&](int x, int y) { return std::abs(c.grey(x, y) - g) < 0.5; };
      EXPECT_GT(rb.shareReadBack(on, 8), 0.9) << "grey " << g;
    }
    // Nothing reads a depth the map does not have, also in the strips beside the near edges
    // that one eye sees and the other does not.
    EXPECT_LT(rb.shareFalse(0, c.width - int(rb.period * 1.1), 20, c.height - 20,
                            {1.0, repeatPeriods(128), 0.7}),
              0.01);
  }
}

TEST(DepthPicture, TheBackgroundBesideAShapeReadsTheFieldsPeriod) {
  // A near panel: one period to its left and to its right, where a copied pattern would leave
  // its echo, the background reads 1 period, and the panel's depth is nowhere there.
  auto grey = [](int x, int y) { return x >= 560 && x < 720 && y >= 200 && y < 520 ? 255.0 : 0; };
  const ReadBack rb(makeMap(kW, kH, grey));
  const int p = int(rb.period), w = rb.reveal.windowWidth;
  // The panel reads on its left copy from 560 - 0.35 p, the background up to 560 - 0.5 p.
  const int panelLeft = 560 - int(0.5 * p), panelRight = 720 - int(0.35 * p);
  for (auto [x0, x1] :
       {std::pair{panelLeft - p, panelLeft - w}, {panelRight + w, panelRight + p}}) {
    SCOPED_TRACE(x0);
    EXPECT_LT(rb.shareFalse(x0, x1, 210, 510, {1.0}), 0.005);
    long far = 0, all = 0;
    for (int y = 210; y < 510; ++y)
      for (int x = x0; x < x1; ++x, ++all)
        far += std::abs(rb.reveal.at(x, y) / rb.period - 1.0) <= 0.03;
    // The rest too few dots to say.
    EXPECT_GT(double(far) / double(all), 0.9);
  }
}

TEST(DepthPicture, TextInTheBuiltInFontReadsBack) {
  const ReadBack rb(textMap());
  auto letters = [&](int x, int y) { return rb.map.at(x, y) != 0; };
  auto field = [&](int x, int y) { return rb.map.at(x, y) == 0; };
  // Strokes are 36 pixels wide: a few pixels in from their edges. Between them the field is
  // largely hidden from one eye or the other; where both see it, it reads back.
  EXPECT_GT(rb.shareReadBack(letters, 6), 0.85);
  EXPECT_GT(rb.shareReadBack(field, 40), 0.9);
  EXPECT_LT(rb.shareFalse(0, kW - int(rb.period * 1.1), 20, kH - 20, {1.0, 0.7}), 0.01);
}

TEST(DepthPicture, TheRevealShowsTheMapsGreysWhereTheMapHasThem) {
  // Drawn from a map and revealed, a picture shows the map's greys again at the map's places:
  // on most of each surface within 8 grey levels (0.01 periods) of the map scaled to the picture.
  struct Case {
    const char* name;
    GreyImage map;
    std::vector<std::function<bool(double)>> surfaces;  // by the scaled map's grey
  };
  // A sphere on a plane in a 4:3 map, letterboxed into the 16:9 picture beside black bands.
  auto sphere = [](int x, int y) {
    const double d2 = ((x - 200) * (x - 200) + (y - 150) * (y - 150)) / (100.0 * 100.0);
    return d2 < 1 ? 60 + 195 * std::sqrt(1 - d2) : 60.0;
  };
  auto step = [](int x, int y) { return x >= 480 && x < 800 && y >= 200 && y < 520 ? 200 : 30; };
  const Case cases[] = {
      {"sphere on a plane",
       makeMap(400, 300, sphere),
       {[](double g) { return g > 61; }, [](double g) { return std::abs(g - 60) < 0.5; },
        [](double g) { return g < 0.5; }}},
      {"step",
       makeMap(kW, kH, step),
       {[](double g) { return g > 100; }, [](double g) { return g < 100; }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> input(std::size_t(kW) * kH);
    ScaledDepth scaled(c.map, kW, kH);
    for (int y = 0; y < kH; ++y)
      scaled.row(y, input.data() + std::size_t(y) * kW);
    const auto px = drawMap(c.map, kW, kH);
    const RepeatMap repeats = matchRepeats(px.data(), kW, kH);
    const Image shown = revealImage(repeats, kDepthMapReveal);
    const double period = kW / 6.0;
    const int margin = 12;
    for (std::size_t k = 0; k < c.surfaces.size(); ++k) {
      long right = 0, all = 0;
      for (int y = margin; y < kH - margin; ++y) {
        for (int x = margin; x < kW - margin; ++x) {
          const double g = input[std::size_t(y) * kW + std::size_t(x)];
          // Inside the surface by a margin, where both eyes' copies lie in the picture.
          const double half = repeatPeriods(g) * period / 2;
          if (x < half + margin || x + half + margin >= kW) continue;
          bool inside = true;
          for (auto [u, v] :
               {std::pair{x - margin, y}, {x + margin, y}, {x, y - margin}, {x, y + margin}})
            inside = inside && c.surfaces[k](input[std::size_t(v) * kW + std::size_t(u)]);
          if (!inside || !c.surfaces[k](g)) continue;
          ++all;
          const std::uint32_t colour = shown.at(x, y);
          right += colour != kNoMatchColour && std::abs(redOf(colour) - g) <= 8;
        }
      }
      ASSERT_GT(all, 1000) << "surface " << k;
      EXPECT_GT(double(right) / double(all), 0.9) << "surface " << k;
    }
  }
}

TEST(DepthPicture, LooksLikeAScene) {
  // Its dots: as many as a strip scene plots at the same size, one pixel each in the palette's
  // bright colours, one yield a plot, in no order of rows; then the three guide dots.
  const int w = 960, h = 540;
  const GreyImage map = makeMap(w, h, [](int x, int) { return x < 480 ? 0.0 : 200.0; });
  testing::SceneBench bench(w, h);
  runDepthTick(*bench.state, bench.surface, bench.host, map);
  // As many dots as the scenes light at the same size: fewer than the tiled field (28,800 plots),
  // more than the tilted plane, whose stretch leaves fewer repeats of its 4000 dots; on a small
  // picture, where plots fall on the same pixels, too.
  auto lit = [](const std::vector<std::uint32_t>& px) {
    return std::count_if(px.begin(), px.end(), [](std::uint32_t c) { return c != 0; });
  };
  auto sceneLit = [&](int scene, int sw, int sh) {
    auto state = std::make_unique<SaverState>();
    FramebufferSurface surface(sw, sh);
    testing::CountingHost host(7);
    runTick(*state, surface, host, scene);
    return lit(surface.expandColours());
  };
  for (auto [sw, sh] : {std::pair{960, 540}, {300, 200}}) {
    SCOPED_TRACE(sw);
    const GreyImage small = makeMap(sw, sh, [sw](int x, int) { return x < sw / 2 ? 0.0 : 200.0; });
    const long dots = lit(drawMap(small, sw, sh));
    EXPECT_GT(dots, sceneLit(15, sw, sh));
    EXPECT_LT(dots, sceneLit(3, sw, sh));
  }
  const long dots = bench.count(testing::Op::plot) - 3;
  EXPECT_NEAR(double(dots), 23450, 23450 * 0.03);

  const auto firstPlot =
      std::find_if(bench.log.begin(), bench.log.end(),
                   [](const testing::Op& op) { return op.kind == testing::Op::plot; });
  ASSERT_NE(firstPlot, bench.log.end());
  long descents = 0;
  float lastY = -1;
  for (auto it = firstPlot; it != bench.log.end() - 4; it += 2) {
    ASSERT_EQ(it->kind, testing::Op::plot);
    ASSERT_EQ((it + 1)->kind, testing::Op::yield);
    const int index = [&] {
      for (int k = 9; k <= 15; ++k)
        if (palette16(k) == it->colour) return k;
      return 0;
    }();
    ASSERT_NE(index, 0) << "colour " << it->colour;
    descents += it->y1 < lastY;
    lastY = it->y1;
  }
  EXPECT_GT(descents, dots / 3);
  for (auto it = bench.log.end() - 3; it != bench.log.end(); ++it)
    EXPECT_EQ(it->colour, palette16(15));
  EXPECT_EQ(bench.surface.readPixel(float(w / 2), float(h / 100)), palette16(15));
  EXPECT_EQ(std::count(bench.log.begin(), bench.log.end(),
                       testing::Op{testing::Op::rearm, 0, 0, 0, 0, 0, 5000}),
            1);
}

TEST(DepthPicture, TheSameMapSizeAndSeedGiveTheSamePicture) {
  const GreyImage map = makeMap(300, 200, [](int x, int y) { return (x + y) % 256; });
  EXPECT_EQ(drawMap(map, 640, 360, 7), drawMap(map, 640, 360, 7));
  EXPECT_NE(drawMap(map, 640, 360, 7), drawMap(map, 640, 360, 8));
}

TEST(DepthPicture, AMapIsScaledToThePictureKeepingItsShapeOnTheFarBackground) {
  // A 2 x 1 map, black and white, in an 8 x 8 picture: rows 2..5 hold it, black above and below;
  // up-scaled, the left half rises from black to white across the middle.
  const GreyImage wide{2, 1, {0, 65535}};
  ScaledDepth up(wide, 8, 8);
  double row[8];
  for (int y : {0, 1, 6, 7}) {
    up.row(y, row);
    EXPECT_EQ(*std::max_element(row, row + 8), 0.0) << y;
  }
  up.row(3, row);
  EXPECT_EQ(row[0], 0.0);
  EXPECT_EQ(row[7], 255.0);
  EXPECT_NEAR(row[3], 255 * 0.375, 1e-9);
  EXPECT_TRUE(std::is_sorted(row, row + 8));

  // A 4 x 4 checkerboard down to 2 x 2: every pixel the mean of the four it covers. A tall map
  // in a wide picture stands in the middle.
  GreyImage checker{4, 4, std::vector<std::uint16_t>(16)};
  for (int k = 0; k < 16; ++k)
    checker.values[std::size_t(k)] = ((k % 4) + (k / 4)) % 2 ? 65535 : 0;
  ScaledDepth down(checker, 2, 2);
  down.row(1, row);
  EXPECT_DOUBLE_EQ(row[0], 127.5);
  EXPECT_DOUBLE_EQ(row[1], 127.5);
  const GreyImage white{1, 2, {65535, 65535}};
  ScaledDepth tall(white, 8, 4);
  tall.row(2, row);
  EXPECT_EQ(std::vector<double>(row, row + 8), (std::vector<double>{0, 0, 0, 255, 255, 0, 0, 0}));
}

}  // namespace
}  // namespace stereo
