// The strip scenes: band tables, drawing order, repeat periods on screen and the wireframes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/tick.hpp"
#include "scenes/strip/ramps.hpp"
#include "scenes/strip/reliefs.hpp"
#include "scenes/strip/wireframes.hpp"
#include "test_support.hpp"

namespace stereo {
namespace {

using testing::lineOp;
using testing::Op;
using testing::penOp;
using testing::plotOp;
using testing::SceneBench;
using testing::yieldOp;

// The scene tables, written out independently of the scenes: rows and stretch factors as
// functions of SH, P, M and dotY, evaluated left to right with the constant 3.14.
struct Band {
  std::function<double(double SH, double P, double M, double dotY)> row;
  std::function<double(double SH, double P, double dotY)> stretch;
};
struct SceneBands {
  int number;
  SceneRoutine routine;
  int count;
  std::vector<Band> bands;
};

double v(double SH, double P, double dotY) {
  return dotY * P / SH;
}
auto rising(double a) {
  return [a](double SH, double P, double y) { return a * v(SH, P, y) + 1; };
}
auto falling(double a) {
  return [a](double SH, double P, double y) { return a * (1 - v(SH, P, y)) + 1; };
}
auto flat(double c) {
  return [c](double, double, double) { return c; };
}
auto sine(double a) {
  return [a](double SH, double P, double y) { return a * std::sin(3.14 * v(SH, P, y)) + 1; };
}
auto mirroredSine(double a) {
  return [a](double SH, double P, double y) { return a * std::sin(3.14 * (1 - v(SH, P, y))) + 1; };
}
auto cosine(double a) {
  return [a](double SH, double P, double y) { return a * std::cos(3.14 * v(SH, P, y)) + 1; };
}
auto mirroredCosine(double a) {
  return [a](double SH, double P, double y) { return a * std::cos(3.14 * (1 - v(SH, P, y))) + 1; };
}
auto lowerWave(double a) {
  return [a](double SH, double P, double y) { return a * std::sin(3.14 * ((1 - y) * P / SH)) + 1; };
}

double whole(double, double, double M, double y) {
  return y * M;
}
double topHalf(double, double, double M, double y) {
  return y * M / 2;
}
double bottomHalf(double SH, double P, double M, double y) {
  return SH / P * M / 2 + y * M / 2;
}
double topThird(double, double, double M, double y) {
  return y * M / 3;
}
double middleThird(double SH, double P, double M, double y) {
  return SH / P * M / 3 + y * M / 3;
}

const std::vector<SceneBands>& sceneBandTables() {
  static const std::vector<SceneBands> tables = {
      {15, scene15, 4000, {{whole, rising(0.6)}}},
      {16, scene16, 4000, {{whole, falling(0.6)}}},
      {17, scene17, 2000, {{topHalf, rising(0.6)}, {bottomHalf, falling(0.6)}}},
      {18, scene18, 2000, {{bottomHalf, rising(0.6)}, {topHalf, falling(0.6)}}},
      {19,
       scene19,
       1500,
       {{[](double SH, double P, double M, double y) { return SH / P * M * 2 / 3 + y * M / 3; },
         rising(0.6)},
        {middleThird, flat(1)},
        {topThird, falling(0.6)}}},
      {20,
       scene20,
       1500,
       {{topThird, rising(0.6)},
        {middleThird, flat(1.6)},
        {[](double SH, double P, double M, double y) { return SH / P * M / 3 * 2 + y * M / 3; },
         falling(0.6)}}},
      {21, scene21, 4000, {{whole, flat(1)}}},
      {22, scene22, 4000, {{whole, flat(1)}}},
      {23,
       scene23,
       1000,
       {{[](double, double, double M, double y) { return y * M / 4; }, rising(0.8)},
        {[](double SH, double, double M, double y) { return SH / 4 * 3 + y * M / 4; },
         falling(0.8)},
        {[](double SH, double, double M, double y) { return SH / 4 * 2 + y * M / 4; }, rising(0.8)},
        {[](double SH, double, double M, double y) { return SH / 4 + y * M / 4; }, falling(0.8)}}},
      {24, scene24, 2000, {{topHalf, sine(0.5)}, {bottomHalf, mirroredSine(0.5)}}},
      {25, scene25, 2000, {{topHalf, sine(0.2)}, {bottomHalf, lowerWave(0.2)}}},
      {26, scene26, 4000, {{whole, sine(0.5)}}},
      {27, scene27, 4000, {{whole, sine(0.2)}}},
      {28, scene28, 4000, {{whole, sine(0.9)}}},
      {29, scene29, 4000, {{whole, cosine(0.2)}}},
      {30, scene30, 4000, {{whole, mirroredCosine(0.2)}}},
      {31,
       scene31,
       2000,
       {{topHalf, cosine(0.2)},
        {[](double SH, double, double M, double y) { return SH / 2 + y * M / 2; },
         mirroredCosine(0.2)}}},
  };
  return tables;
}

// What a scene of the table draws from the field that its reseed left: 4000 reseed yields, then
// per dot the pen and its bands in order, each band's repeats while x < SW and one yield, then
// the three guide dots.
std::vector<Op> expectedStream(const SceneBands& scene, const SaverState& st) {
  const double SW = st.surfaceWidth, SH = st.surfaceHeight, P = 6, M = 6;
  std::vector<Op> ops(4000, yieldOp());
  for (int i = 1; i <= scene.count; ++i) {
    ops.push_back(penOp(1));
    const double dotX = st.dotX[i][1], dotY = st.dotY[i][1];
    const Colour c = palette16(int(st.dotColor[i]));
    for (const Band& band : scene.bands) {
      const double s = band.stretch(SH, P, dotY);
      const double row = band.row(SH, P, M, dotY);
      for (int k = 0; (dotX + k * SW / M) * s < SW; ++k)
        ops.push_back(plotOp(float((dotX + k * SW / M) * s), float(row), c));
      ops.push_back(yieldOp());
    }
  }
  ops.push_back(penOp(5));
  for (int k = 2; k <= 4; ++k)
    ops.push_back(plotOp(float(SW / 6 * k), float(SH / 100), palette16(15)));
  return ops;
}

// Every scene draws exactly its table: dot count, band order, rows, stretches, one yield per
// pass. On a 64 x 36 pixel surface in twips (SW = 960, SH = 540).
TEST(StripScenes, DrawTheirBandTablesDotByDot) {
  for (const SceneBands& scene : sceneBandTables()) {
    SCOPED_TRACE(scene.number);
    SceneBench bench(64, 36, 15);
    bench.state->random.seed(1000 + scene.number);
    Tick tick = bench.tick();
    scene.routine(tick);
    const std::vector<Op> expected = expectedStream(scene, *bench.state);
    ASSERT_GE(bench.log.size(), expected.size());
    const std::vector<Op> drawn(bench.log.begin(), bench.log.begin() + long(expected.size()));
    EXPECT_EQ(drawn, expected);
    // Only the wireframe scenes draw anything after the guide dots.
    const bool wireframe = scene.number == 21 || scene.number == 22;
    EXPECT_EQ(bench.log.size() > expected.size(), wireframe);
  }
}

// Every surface the saver runs on gives the same streams: at 1920 x 1080 in twips the repeats
// of scenes 25 and 29 (stretches near 0.8) reach 7 or 8 per row and those of 28 only 3 or 4.
TEST(StripScenes, RepeatCountsAtFullSizeFollowTheStretch) {
  for (int number : {25, 28, 29}) {
    SCOPED_TRACE(number);
    const SceneBands& scene = sceneBandTables()[std::size_t(number - 15)];
    SceneBench bench(1920, 1080, 15);
    Tick tick = bench.tick();
    scene.routine(tick);
    const std::vector<Op> expected = expectedStream(scene, *bench.state);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bench.log.begin()));
    int most = 0, fewest = 99, run = 0;
    for (std::size_t j = 4000; j + 4 < expected.size(); ++j) {
      if (expected[j].kind == Op::plot) ++run;
      if (expected[j].kind == Op::yield) {
        most = std::max(most, run);
        fewest = std::min(fewest, run);
        run = 0;
      }
    }
    if (number == 28) {
      EXPECT_EQ(fewest, 3);
    } else {
      EXPECT_EQ(most, 8);
    }
  }
}

// Scene 23 draws each dot top quarter, bottom quarter, third quarter, second quarter.
TEST(StripScenes, Scene23DrawsItsQuartersTopBottomThirdSecond) {
  SceneBench bench(64, 36, 15);
  Tick tick = bench.tick();
  scene23(tick);
  const double SH = bench.state->surfaceHeight;
  const int quarterOfBand[4] = {0, 3, 2, 1};
  int band = 0, dot = 0;
  for (std::size_t j = 4000; j < bench.log.size() && dot < 1000; ++j) {
    const Op& op = bench.log[j];
    if (op.kind == Op::plot) {
      ASSERT_EQ(int(op.y1 / (SH / 4)), quarterOfBand[band]) << "dot " << dot + 1;
    } else if (op.kind == Op::yield && ++band == 4) {
      band = 0;
      ++dot;
    }
  }
  EXPECT_EQ(dot, 1000);
}

// Whether pixel (x, y) matches pixel (x + shift, y) throughout rows [y0, y1), left of the edge.
double periodicity(const FramebufferSurface& fb, int shift, int y0, int y1) {
  long lit = 0, same = 0;
  const std::vector<std::uint32_t> colours = fb.expandColours();
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* row = colours.data() + std::size_t(y) * std::size_t(fb.width());
    for (int x = 0; x + shift < fb.width(); ++x) {
      lit += row[x] != 0;
      same += row[x] != 0 && row[x] == row[x + shift];
    }
  }
  return double(same) / double(lit);
}

// On screen a flat band repeats every SW / 6 and a band stretched by 1.6 every 1.6 * SW / 6.
// The middle thirds of scenes 19 (flat) and 20 (1.6) on 600 x 300 pixels: rows 100 to 199.
TEST(StripScenes, FlatBandRepeatsEverySixthAndStretchedBandByItsFactor) {
  SceneBench flat(600, 300, 1), stretched(600, 300, 1);
  Tick flatTick = flat.tick(), stretchedTick = stretched.tick();
  scene19(flatTick);
  scene20(stretchedTick);
  const FramebufferSurface& a = flat.surface.framebuffer();
  const FramebufferSurface& b = stretched.surface.framebuffer();
  EXPECT_EQ(periodicity(a, 100, 100, 200), 1.0);
  EXPECT_EQ(periodicity(b, 160, 100, 200), 1.0);
  EXPECT_LT(periodicity(b, 100, 100, 200), 0.2);
  // The ramps around them are not periodic with the flat period.
  EXPECT_LT(periodicity(a, 100, 0, 60), 0.5);
}

// The wireframe's edges: vertex numbers (1..4 shifted by n * SW / P, the rest by
// n * 0.95 * SW / P) and colour indices, in drawing order.
struct EdgeRow {
  int from, to, colour;
};
const std::vector<EdgeRow> kCube = {{1, 2, 9},  {3, 4, 10}, {2, 4, 11}, {1, 3, 12},
                                    {5, 6, 10}, {7, 8, 11}, {6, 8, 15}, {5, 7, 13},
                                    {5, 1, 13}, {6, 2, 14}, {7, 3, 15}, {8, 4, 10}};
const std::vector<EdgeRow> kPyramid = {{1, 2, 9},  {3, 4, 10}, {2, 4, 11}, {1, 3, 12},
                                       {5, 1, 13}, {5, 2, 14}, {5, 3, 15}, {5, 4, 10}};

struct WireframeCase {
  int number;
  SceneRoutine routine;
  const std::vector<EdgeRow>* edges;
  double bigDivisor;  // half-size divisor of vertices 5..8; 0 for the apex at the centre
};

// After the field and the guide dots: pen width 1, then 7 copies from n = -3 to 3 of the edges
// in table order and colour, and no yield.
TEST(StripScenes, WireframesDrawSevenCopiesOfTheirEdgesAfterTheField) {
  for (const WireframeCase& c :
       {WireframeCase{21, scene21, &kCube, 15.1}, WireframeCase{22, scene22, &kPyramid, 0}}) {
    SCOPED_TRACE(c.number);
    SceneBench bench(1920, 1080, 15);
    Tick tick = bench.tick();
    c.routine(tick);
    const double SW = bench.state->surfaceWidth, SH = bench.state->surfaceHeight;
    auto vertex = [&](int n, int k) -> std::pair<double, double> {
      const double o = n * SW / 6, r = n * 0.95 * SW / 6;
      if (k <= 4) {
        const double sx = k % 2 ? -1 : 1, sy = k <= 2 ? -1 : 1;
        return {SW / 2 + sx * (SW / 18) + o, SH / 2 + sy * (SH / 18)};
      }
      if (c.bigDivisor == 0) return {SW / 2 + r, SH / 2};
      const double sx = k % 2 ? -1 : 1, sy = k <= 6 ? -1 : 1;
      return {SW / 2 + sx * (SW / c.bigDivisor) + r, SH / 2 + sy * (SH / c.bigDivisor)};
    };
    std::vector<Op> expected = {penOp(1)};
    for (int n = -3; n <= 3; ++n) {
      for (const EdgeRow& e : *c.edges) {
        const auto [x1, y1] = vertex(n, e.from);
        const auto [x2, y2] = vertex(n, e.to);
        expected.push_back(lineOp(float(x1), float(y1), float(x2), float(y2), palette16(e.colour)));
      }
    }
    ASSERT_GT(bench.log.size(), expected.size());
    const std::vector<Op> tail(bench.log.end() - long(expected.size()), bench.log.end());
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(bench.count(Op::line), long(7 * c.edges->size()));
    // Just before the pen change: the last guide dot.
    const Op& before = *(bench.log.end() - long(expected.size()) - 1);
    EXPECT_EQ(before, plotOp(float(SW / 6 * 4), float(SH / 100), palette16(15)));
  }
}

// The copies' geometry: the small squares of n = -3 and 3 centred on the left and right edges,
// the large squares of those copies at 0.025 SW and 0.975 SW, neighbours one period (small) and
// 0.95 period (large) apart.
TEST(StripScenes, CubeCopiesSitOnePeriodAndPointNineFivePeriodApart) {
  SceneBench bench(1920, 1080, 15);
  Tick tick = bench.tick();
  scene21(tick);
  const double SW = bench.state->surfaceWidth;
  std::vector<Op> lines;
  for (const Op& op : bench.log)
    if (op.kind == Op::line) lines.push_back(op);
  ASSERT_EQ(lines.size(), 84u);
  // Edge 1 (small top) and edge 5 (large top) of copy n are lines 12 (n + 3) and 12 (n + 3) + 4.
  auto smallCentre = [&](int n) { return (lines[12 * (n + 3)].x1 + lines[12 * (n + 3)].x2) / 2; };
  auto largeCentre = [&](int n) {
    return (lines[12 * (n + 3) + 4].x1 + lines[12 * (n + 3) + 4].x2) / 2;
  };
  EXPECT_NEAR(smallCentre(0), SW / 2, 1e-2);
  EXPECT_NEAR(largeCentre(0), SW / 2, 1e-2);
  EXPECT_NEAR(smallCentre(-3), 0, 1e-2);
  EXPECT_NEAR(smallCentre(3), SW, 1e-2);
  EXPECT_NEAR(largeCentre(-3), 0.025 * SW, 1e-2);
  EXPECT_NEAR(largeCentre(3), 0.975 * SW, 1e-2);
  for (int n = -3; n < 3; ++n) {
    EXPECT_NEAR(smallCentre(n + 1) - smallCentre(n), SW / 6, 1e-2);
    EXPECT_NEAR(largeCentre(n + 1) - largeCentre(n), 0.95 * SW / 6, 1e-2);
  }
  // The vertex table holds the cube; the large square is about 19 % larger.
  const auto& vt = bench.state->vertexTable;
  EXPECT_EQ(vt[5][1], SW / 2 - SW / 15.1);
  EXPECT_NEAR((vt[8][1] - vt[5][1]) / (vt[4][1] - vt[1][1]), 18 / 15.1, 1e-12);
}

}  // namespace
}  // namespace stereo
