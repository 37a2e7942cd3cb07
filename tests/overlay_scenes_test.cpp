// The animated overlays: the ray fan's lines, the blocks and blobs that leave the picture as they
// found it, the white they show on the way, the unit the scenes leave behind and their timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/dot_field.hpp"
#include "engine/tick.hpp"
#include "scenes/overlay/falling_blobs.hpp"
#include "scenes/overlay/ray_fan.hpp"
#include "scenes/overlay/sliding_blocks.hpp"
#include "test_support.hpp"

namespace stereo {
namespace {

using testing::Op;
using testing::plotOp;
using testing::SceneBench;
using testing::yieldOp;

// A host that hands every yield, numbered from 1, to a probe.
class ProbeHost final : public Host {
 public:
  std::function<void(long)> probe;
  long yields = 0;
  int lastRearm = 0;
  void yieldEvents() override {
    ++yields;
    if (probe) probe(yields);
  }
  void rearmTimer(int ms) override { lastRearm = ms; }
  std::uint32_t randomSeed() override { return 1; }
};

// A surface in pixels covered with a dense field of every palette colour, so that any pixel left
// wrong by an overlay shows; or of random 24-bit colours, far more of them than the surface and
// the screen copy have codes for.
struct PaintedSurface {
  PaintedSurface(int w, int h, std::uint32_t seed, bool anyColour = false)
      : state(std::make_unique<SaverState>()), surface(w, h, 15) {
    surface.setScaleMode(ScaleMode::pixels);
    state->surfaceWidth = surface.scaleWidth();
    state->surfaceHeight = surface.scaleHeight();
    state->random.seed(seed);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double r = state->random.nextRandom();
        surface.plot(float(x), float(y),
                     anyColour ? Colour(r * 0x1000000) : palette16(int(r * 16)));
      }
    }
  }
  Tick tick() { return Tick{*state, surface, host}; }
  std::vector<std::uint32_t> pixels() const { return surface.expandColours(); }

  std::unique_ptr<SaverState> state;
  FramebufferSurface surface;
  ProbeHost host;
};

// Odd sizes, surfaces narrower than 42 pixels (where the blocks of a row overlap), and sizes
// where lanes cross every edge.
const std::vector<std::pair<int, int>> kSizes = {{1, 1},   {2, 3},   {7, 5},   {30, 20},
                                                 {41, 29}, {42, 30}, {97, 61}, {203, 151}};

TEST(Overlays, LeaveEveryPixelAsTheyFoundIt) {
  const struct {
    const char* name;
    void (*overlay)(Tick&);
  } overlays[] = {{"slidingBlocks", slidingBlocks},
                  {"fallingDiscs", fallingDiscs},
                  {"fallingSquares", fallingSquares}};
  for (const auto& o : overlays) {
    for (auto [w, h] : kSizes) {
      for (std::uint32_t seed : {1u, 2u, 3u}) {
        for (bool anyColour : {false, true}) {
          PaintedSurface p(w, h, seed, anyColour);
          Tick tick = p.tick();
          // The overlay draws the guide dots first; the picture it must restore has them.
          drawGuideDots(tick);
          const std::vector<std::uint32_t> before = p.pixels();
          o.overlay(tick);
          ASSERT_EQ(p.pixels(), before) << o.name << " on " << w << "x" << h << ", seed " << seed
                                        << (anyColour ? ", any colour" : "");
          EXPECT_EQ(p.host.lastRearm, 1000) << o.name;
        }
      }
    }
  }
}

// The lane positions of one pass, from the same formula as the overlay: centre C, spacing
// divisor 3 + k * r3.
std::vector<double> lanes(double SW, double y, double centre, double k, double r1, double r2,
                          double r3) {
  std::vector<double> x;
  for (int j = 1; j <= 10; ++j) {
    x.push_back(std::floor((centre + (r1 - 0.5) * 2 * y) +
                           SW / (6.0 / 2 + k * r3) * ((j - 5) - (r2 - 0.5))));
  }
  return x;
}

TEST(SlidingBlocks, AllTenBlocksOfARowAreWhiteTogetherBeforeAnyIsPutBack) {
  PaintedSurface p(400, 120, 5);
  Tick tick = p.tick();
  drawGuideDots(tick);
  Random replica = p.state->random;
  const double r1 = replica.nextRandom(), r2 = replica.nextRandom(), r3 = replica.nextRandom();
  const std::vector<double> x = lanes(400, 1, 400.0 / 3, 4, r1, r2, r3);
  int whiteBlocks = 0;
  // 360 yields show the first row's ten blocks; the put-back begins after them.
  p.host.probe = [&](long n) {
    if (n != 360) return;
    for (double left : x) {
      if (left < 0 || left + 5 >= 400) continue;
      ++whiteBlocks;
      for (int a = 0; a <= 5; ++a) {
        for (int b = 0; b <= 5; ++b) {
          ASSERT_EQ(p.surface.readPixel(float(left + a), float(1 + b)), palette16(15));
        }
      }
    }
  };
  slidingBlocks(tick);
  EXPECT_GE(whiteBlocks, 1);
}

TEST(FallingDiscs, TheFirstRowShowsWhiteDiscsOfDiameter24) {
  PaintedSurface p(600, 200, 9);
  Tick tick = p.tick();
  drawGuideDots(tick);
  Random replica = p.state->random;
  const double r1 = replica.nextRandom(), r2 = replica.nextRandom();
  // Row 1: q = 1/5 - 15, so d = 24 and the spacing factor is |q + 1| / 10 = 1.38.
  const double q = 1.0 / 5 - 15;
  const std::vector<double> x = lanes(600, 1, 300, 3, r1, r2, std::fabs(q + 1) / 10);
  int whiteDiscs = 0;
  p.host.probe = [&](long n) {
    if (n != 10 * 24 * 24) return;
    for (double left : x) {
      if (left < 0 || left + 24 > 600) continue;
      ++whiteDiscs;
      // The centre and the widest points are white; the square's corners are not part of it.
      EXPECT_EQ(p.surface.readPixel(float(left + 12), 13), palette16(15));
      EXPECT_EQ(p.surface.readPixel(float(left + 1), 13), palette16(15));
      EXPECT_EQ(p.surface.readPixel(float(left + 23), 13), palette16(15));
      EXPECT_NE(p.surface.readPixel(float(left + 1), 2), palette16(15));
    }
  };
  fallingDiscs(tick);
  EXPECT_GE(whiteDiscs, 1);
}

// A lane whose position is left of the surface draws nothing in its row, not even the part of
// its square that would lie on the surface; lanes on the surface are drawn.
TEST(FallingBlobs, ALaneLeftOfTheSurfaceDrawsNothing) {
  long crossing = 0, drawnOnSurface = 0;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SceneBench b(60, 30, 1, seed);
    b.state->random.seed(seed);
    Random replica = b.state->random;
    Tick tick = b.tick();
    fallingSquares(tick);
    const double r1 = replica.nextRandom(), r2 = replica.nextRandom();
    // Row 1: squares of 24, spacing factor 1.38; each lane's show phase is 576 yields.
    const std::vector<double> x = lanes(60, 1, 30, 3, r1, r2, std::fabs(1.0 / 5 - 15 + 1) / 10);
    std::vector<long> whites(10, 0);
    long yields = 0;
    for (const Op& op : b.log) {
      if (op.kind == Op::yield && ++yields >= 10 * 576) break;
      if (op.kind == Op::plot && op.colour == palette16(15) && op.y1 >= 2) {
        ++whites[std::size_t(yields / 576)];
      }
    }
    for (std::size_t j = 0; j < 10; ++j) {
      if (x[j] < 0 && x[j] + 24 > 0) {
        ++crossing;
        EXPECT_EQ(whites[j], 0) << "seed " << seed << ", lane " << j + 1;
      }
      if (x[j] >= 0 && x[j] + 1 < 60) drawnOnSurface += whites[j] > 0;
    }
  }
  EXPECT_GT(crossing, 0) << "no lane straddled the left edge";
  EXPECT_GT(drawnOnSurface, 0);
}

TEST(FallingBlobs, ADiscOfTenFitsNineByNineAndASquareOfTenFillsTenByTen) {
  // Row 71 of the first pass has blobs 10 across (y mod 150 = 71). Its show phase starts after
  // the 2 * 10 * d * d yields of each earlier row and gives each lane 100 yields.
  long start = 0;
  for (long y = 1; y < 71; y += 5) {
    const long d = long(std::floor(std::fabs(double(y % 150) / 5 - 15) + 10));
    start += 2 * 10 * d * d;
  }
  for (bool disc : {true, false}) {
    SceneBench b(2000, 200, 1);
    Tick tick = b.tick();
    disc ? fallingDiscs(tick) : fallingSquares(tick);
    // The white points of each lane of that row, as (x, y).
    std::vector<std::vector<std::pair<float, float>>> lanePoints(10);
    long yields = 0;
    for (const Op& op : b.log) {
      if (op.kind == Op::yield) ++yields;
      const long lane = (yields - start) / 100;
      if (op.kind == Op::plot && op.colour == palette16(15) && yields >= start && lane < 10) {
        lanePoints[std::size_t(lane)].push_back({op.x1, op.y1});
      }
    }
    // The fullest lane lies wholly on the surface.
    const auto& pts = *std::max_element(lanePoints.begin(), lanePoints.end(),
                                        [](auto& l, auto& r) { return l.size() < r.size(); });
    ASSERT_FALSE(pts.empty());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (auto [x, y] : pts) {
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    EXPECT_EQ(minY, 72);
    EXPECT_EQ(maxX - minX + 1, disc ? 9 : 10);
    EXPECT_EQ(maxY - minY + 1, disc ? 9 : 10);
    EXPECT_EQ(pts.size(), disc ? 69u : 100u);
  }
}

// The ray fan in full: guide dots, pen 1, then for each pass three draws, rows 1, 61, ... with
// ten lanes each, a plot where 0 <= x <= SW in colour 10 + pass, and a yield per lane.
TEST(RayFan, DrawsFourPassesOfTenDottedLanesInColoursElevenToFourteen) {
  SceneBench b(64, 12, 15);  // 960 x 180 twips: rows 1, 61, 121
  Tick tick = b.tick();
  Random replica = b.state->random;
  rayFan(tick);
  std::vector<Op> want;
  const double SW = 960;
  for (int pass = 1; pass <= 4; ++pass) {
    const double r1 = replica.nextRandom(), r2 = replica.nextRandom(), r3 = replica.nextRandom();
    for (double y : {1.0, 61.0, 121.0}) {
      for (double x : lanes(SW, y, SW / 2, 6, r1, r2, r3)) {
        if (x >= 0 && x <= SW) want.push_back(plotOp(float(x), float(y), palette16(10 + pass)));
        want.push_back(yieldOp());
      }
    }
  }
  want.push_back({Op::rearm, 0, 0, 0, 0, 0, 10000});
  // Three guide dots with pen 5, then pen 1, then the passes.
  ASSERT_EQ(b.log.size(), 3 + 2 + want.size());
  EXPECT_EQ(b.log[0], testing::penOp(5));
  EXPECT_EQ(b.log[4], testing::penOp(1));
  EXPECT_EQ(std::vector<Op>(b.log.begin() + 5, b.log.end()), want);
  long plots = 0;
  for (const Op& op : want)
    plots += op.kind == Op::plot;
  EXPECT_GT(plots, 0);
  EXPECT_LT(plots, 120) << "some lanes should fall off a surface this narrow";
}

TEST(RayFan, TheLastRowIsTheLastOneSixtyStepNotBelowTheHeight) {
  for (auto [h, rows] : {std::pair{4, 1}, {8, 2}, {12, 3}, {13, 4}}) {  // SH = 60, 120, 180, 195
    SceneBench b(64, h, 15);
    Tick tick = b.tick();
    rayFan(tick);
    EXPECT_EQ(b.count(Op::yield), 4 * 10 * rows) << "SH = " << h * 15;
  }
}

// Yields of a whole tick of each overlay scene on a 60 x 40 pixel surface (900 x 600 twips):
// the tick's 4800, the reseed's 4000, any extra yield, the field's, then the overlay's.
long fieldYields(int scene) {
  switch (scene) {
    case 41:
    case 43:
    case 46:
    case 49:
      return 2000 * 2;
    case 42:
    case 44:
    case 47:
    case 48:
    case 52:
      return 4000;
    case 45:
    case 50:
    case 53:
      return 800 * 6;
    case 51:
      return 800 * 9;
    case 54:
      return 1000 * 4;
  }
  return -1;
}
long overlayYields(int scene, double SW, double SH) {
  long n = 0;
  if (scene == 41 || scene == 42 || scene == 53 || scene == 54) {
    for (double y = 1; y <= SH; y += 60)
      n += 4 * 10;
  } else if (scene <= 45) {
    for (double y = 1; y <= SH; y += 2)
      n += 3 * 720;
  } else {
    for (long y = 1; y <= SH; y += 5) {
      const long d = long(std::floor(std::fabs(double(y % 150) / 5 - 15) + 10));
      n += 2 * 2 * 10 * d * d;
    }
  }
  (void)SW;
  return n;
}

TEST(OverlayScenes, YieldWhereTheyShouldAndReArmTheirTimers) {
  for (int scene = 41; scene <= 54; ++scene) {
    SceneBench b(60, 40, 15);
    runTick(*b.state, b.surface, b.host, scene);
    const bool twips = scene == 41 || scene == 42 || scene == 53 || scene == 54;
    const double SW = twips ? 900 : 60, SH = twips ? 600 : 40;
    const bool extra = scene == 43 || scene == 44 || scene == 45 || scene == 47 || scene == 48 ||
                       scene == 50 || scene == 53;
    EXPECT_EQ(b.count(Op::yield),
              4800 + 4000 + (extra ? 1 : 0) + fieldYields(scene) + overlayYields(scene, SW, SH))
        << "scene " << scene;
    EXPECT_EQ(b.log.back(), (Op{Op::rearm, 0, 0, 0, 0, 0, twips ? 10000 : 1000}))
        << "scene " << scene;
    EXPECT_EQ(b.state->surfaceWidth, SW) << "scene " << scene;
  }
}

// The unit a scene leaves stays for the ticks after it: scene 1 after scene 43 draws in pixels,
// after scene 41 in twips, and its box and guide dots land on the same pixels either way.
TEST(OverlayScenes, TheUnitTheyLeaveCarriesIntoTheNextTick) {
  struct Run {
    double unit;
    std::vector<Op> marks;  // scene 1's boxes and its three guide dots, in pixels
    std::vector<std::uint32_t> pixels;
  };
  auto run = [](int first) {
    SceneBench b(120, 60, 15);
    runTick(*b.state, b.surface, b.host, first);
    b.log.clear();
    runTick(*b.state, b.surface, b.host, 1);
    Run r;
    r.unit = b.state->surfaceWidth / 120;
    std::vector<Op> plots;
    for (Op op : b.log) {
      op.x1 = float(op.x1 / r.unit), op.y1 = float(op.y1 / r.unit);
      op.x2 = float(op.x2 / r.unit), op.y2 = float(op.y2 / r.unit);
      if (op.kind == Op::box) r.marks.push_back(op);
      if (op.kind == Op::plot) plots.push_back(op);
    }
    r.marks.insert(r.marks.end(), plots.end() - 3, plots.end());
    const FramebufferSurface& fb = b.surface.framebuffer();
    r.pixels = fb.expandColours();
    return r;
  };
  const Run pixels = run(43), twips = run(41);
  EXPECT_EQ(pixels.unit, 1);
  EXPECT_EQ(twips.unit, 15);
  ASSERT_EQ(pixels.marks.size(), twips.marks.size());
  ASSERT_GE(pixels.marks.size(), 4u);
  for (std::size_t k = 0; k < pixels.marks.size(); ++k) {
    const Op &p = pixels.marks[k], &t = twips.marks[k];
    EXPECT_EQ(p.kind, t.kind);
    EXPECT_NEAR(p.x1, t.x1, 1e-3) << k;
    EXPECT_NEAR(p.y1, t.y1, 1e-3) << k;
    EXPECT_NEAR(p.x2, t.x2, 1e-3) << k;
    EXPECT_NEAR(p.y2, t.y2, 1e-3) << k;
  }
  // The guide dots, one period apart, are white on the top row in both.
  for (int x : {40, 60, 80}) {
    EXPECT_EQ(pixels.pixels[std::size_t(x)], std::uint32_t(palette16(15)));
    EXPECT_EQ(twips.pixels[std::size_t(x)], std::uint32_t(palette16(15)));
  }
}

}  // namespace
}  // namespace stereo
