// The software surface: units, clipping at every edge, pens, boxes, lines and exact read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels lit(const FramebufferSurface& s) {
  Pixels out;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      if (s.pixel(x, y) != 0) out.insert({x, y});
    }
  }
  return out;
}

FramebufferSurface pixelSurface(int w, int h) {
  FramebufferSurface s(w, h);
  s.setScaleMode(ScaleMode::pixels);
  return s;
}

TEST(Surface, UnitsScaleWithTwipsPerPixel) {
  FramebufferSurface s(64, 48);
  EXPECT_EQ(s.scaleWidth(), 64 * 15);
  EXPECT_EQ(s.scaleHeight(), 48 * 15);
  s.setScaleMode(ScaleMode::pixels);
  EXPECT_EQ(s.scaleWidth(), 64);
  EXPECT_EQ(s.scaleHeight(), 48);
  FramebufferSurface odd(10, 10, 12.5);
  EXPECT_EQ(odd.scaleWidth(), 125);
}

TEST(Surface, TwipsMapToThePixelTheyFallIn) {
  FramebufferSurface s(8, 8);
  s.plot(3 * 15 + 14.9f, 2 * 15, 7);  // still pixel 3
  s.plot(5 * 15, 6 * 15 - 0.01f, 9);  // exact multiple starts pixel 5; just short of row 6
  EXPECT_EQ(lit(s), (Pixels{{3, 2}, {5, 5}}));
  EXPECT_EQ(s.readPixel(3 * 15, 2 * 15 + 1), 7);
  EXPECT_EQ(s.readPixel(5 * 15 + 3, 5 * 15), 9);
}

TEST(Surface, ReadPixelIsMinusOneOffTheSurfaceAndExactOnIt) {
  FramebufferSurface s(16, 9);
  const float w = float(s.scaleWidth()), h = float(s.scaleHeight());
  for (auto [x, y] : {std::pair{-1.0f, 0.0f},
                      {w, 0.0f},
                      {0.0f, h},
                      {0.0f, -0.01f},
                      {std::nanf(""), 0.0f},
                      {1e30f, 1e30f},
                      {-1e30f, 5.0f}}) {
    EXPECT_EQ(s.readPixel(x, y), kOutside) << x << ", " << y;
  }
  s.plot(0, 0, palette16(12));
  EXPECT_EQ(s.readPixel(0, 0), 255);
  s.plot(w - 1, h - 1, rgb(1, 2, 3));
  EXPECT_EQ(s.readPixel(w - 1, h - 1), 1 + 256 * 2 + 65536 * 3);
  EXPECT_EQ(s.readPixel(w - 15, h - 15), 1 + 256 * 2 + 65536 * 3);
  // Every value a colour can take comes back as it went in.
  for (Colour c : {0, 1, 0xffffff, 0x808080, 0x123456}) {
    s.plot(30, 30, c);
    EXPECT_EQ(s.readPixel(30, 30), c);
  }
}

TEST(Surface, PlotsOffTheSurfaceLeaveNoMark) {
  FramebufferSurface s = pixelSurface(10, 10);
  for (auto [x, y] : {std::pair{-0.5f, 3.0f},
                      {10.0f, 3.0f},
                      {3.0f, -1.0f},
                      {3.0f, 10.0f},
                      {std::nanf(""), 3.0f},
                      {1e38f, 1e38f}}) {
    s.plot(x, y, 5);
  }
  s.setPenWidth(5);
  s.plot(-3, -3, 5);    // a wide dot wholly outside, just past the corner
  s.plot(12.5f, 5, 5);  // and past the right edge
  EXPECT_TRUE(lit(s).empty());
}

TEST(Surface, PenFiveIsARoundDotAndClipsAtEveryCorner) {
  FramebufferSurface s = pixelSurface(20, 20);
  s.setPenWidth(5);
  s.plot(10.5f, 10.2f, 1);
  const Pixels full = lit(s);
  EXPECT_EQ(full.size(), 21u);  // 5x5 without its four corners
  EXPECT_TRUE(full.count({8, 10}) && full.count({12, 10}) && full.count({10, 8}));
  EXPECT_FALSE(full.count({8, 8}) || full.count({12, 12}));

  struct Corner {
    float x, y;
    Pixels expected;
  };
  const Pixels quarter{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}};
  auto mirrored = [&](bool mx, bool my) {
    Pixels out;
    for (auto [x, y] : quarter)
      out.insert({mx ? 19 - x : x, my ? 19 - y : y});
    return out;
  };
  for (const Corner& c :
       {Corner{0, 0, quarter}, Corner{19, 0, mirrored(true, false)},
        Corner{0, 19.9f, mirrored(false, true)}, Corner{19.5f, 19.5f, mirrored(true, true)}}) {
    FramebufferSurface t = pixelSurface(20, 20);
    t.setPenWidth(5);
    t.plot(c.x, c.y, 1);
    EXPECT_EQ(lit(t), c.expected) << "corner " << c.x << ", " << c.y;
  }
}

TEST(Surface, PenWidthIsInPixelsInEitherUnit) {
  FramebufferSurface twips(20, 20);
  twips.setPenWidth(5);
  twips.plot(10 * 15, 10 * 15, 1);
  EXPECT_EQ(lit(twips).size(), 21u);
  FramebufferSurface even = pixelSurface(20, 20);
  even.setPenWidth(2);
  even.plot(10, 10, 1);
  EXPECT_EQ(lit(even), (Pixels{{9, 9}, {10, 9}, {9, 10}, {10, 10}}));
}

TEST(Surface, BoxesCoverTheirHalfOpenExtentClippedAtEveryEdge) {
  struct Case {
    float x1, y1, x2, y2;
    int x0, y0, x1e, y1e;  // expected covered pixels [x0, x1e) x [y0, y1e)
  };
  for (const Case& c : {
           Case{2, 1, 5, 3, 2, 1, 5, 3},  // whole pixels
           Case{2.5f, 1.5f, 4.2f, 2.1f, 2, 1, 5,
                3},                         // fractional corners cover the cells they touch
           Case{5, 3, 2, 1, 2, 1, 5, 3},    // corners given the other way round
           Case{6, 2, 40, 4, 6, 2, 10, 4},  // past the right edge: filled up to it
           Case{-5, -5, 2, 2, 0, 0, 2, 2},  // past the top-left corner
           Case{3, 7, 5, 99, 3, 7, 5, 8},   // past the bottom
           Case{4, 4, 4, 4, 4, 4, 5, 5},    // degenerate: the one pixel it starts in
       }) {
    FramebufferSurface s = pixelSurface(10, 8);
    s.fillBox(0, 0, 10, 8, 3);
    s.fillBox(c.x1, c.y1, c.x2, c.y2, 0);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool inBox = x >= c.x0 && x < c.x1e && y >= c.y0 && y < c.y1e;
        ASSERT_EQ(s.readPixel(float(x), float(y)), inBox ? 0 : 3)
            << "box " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << x << ","
            << y;
      }
    }
  }
  FramebufferSurface s = pixelSurface(10, 8);
  s.fillBox(12, 0, 20, 8, 3);  // wholly outside
  s.fillBox(0, -9, 10, -1, 3);
  EXPECT_TRUE(lit(s).empty());
}

TEST(Surface, LinesIncludeBothEndsAndClipAtEveryEdge) {
  FramebufferSurface s = pixelSurface(10, 10);
  s.drawLine(1, 1, 4, 4, 2);
  EXPECT_EQ(lit(s), (Pixels{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));

  // Lines that run from far outside across the surface draw only their visible part.
  FramebufferSurface h = pixelSurface(10, 10);
  h.drawLine(-1e6f, 5, 1e6f, 5, 2);
  Pixels row;
  for (int x = 0; x < 10; ++x)
    row.insert({x, 5});
  EXPECT_EQ(lit(h), row);
  FramebufferSurface v = pixelSurface(10, 10);
  v.drawLine(7, 50, 7, -50, 2);
  Pixels column;
  for (int y = 0; y < 10; ++y)
    column.insert({7, y});
  EXPECT_EQ(lit(v), column);
  FramebufferSurface d = pixelSurface(10, 10);
  d.drawLine(-5, -5, 14, 14, 2);
  EXPECT_EQ(lit(d).size(), 10u);
  FramebufferSurface none = pixelSurface(10, 10);
  none.drawLine(-5, 20, 20, 12, 2);
  none.drawLine(std::nanf(""), 0, 5, 5, 2);
  EXPECT_TRUE(lit(none).empty());
}

TEST(Surface, LinesHonourThePenWidth) {
  FramebufferSurface s = pixelSurface(20, 20);
  s.setPenWidth(5);
  s.drawLine(5, 10, 14, 10, 2);
  const Pixels p = lit(s);
  for (int x = 5; x <= 14; ++x) {
    for (int y = 8; y <= 12; ++y)
      EXPECT_TRUE(p.count({x, y})) << x << "," << y;
  }
  EXPECT_FALSE(p.count({5, 7}));
  EXPECT_FALSE(p.count({10, 13}));
}

TEST(Surface, ClearPaintsTheBackgroundAndKeepsPenAndUnit) {
  FramebufferSurface s(4, 3);
  s.setPenWidth(5);
  s.setScaleMode(ScaleMode::pixels);
  s.setBackgroundColor(palette16(9));
  EXPECT_EQ(s.readPixel(0, 0), 0);  // setting the background does not repaint
  s.clear();
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(s.pixel(i % 4, i / 4), palette16(9));
  EXPECT_EQ(s.penWidth(), 5);
  EXPECT_EQ(s.scaleMode(), ScaleMode::pixels);
}

// Values no scene draws: off the palette, with the high byte set, negative, the outside marker.
const Colour kOffPalette[] = {rgb(1, 2, 3), 0x123456, 0x1000000, -1, -2, INT32_MIN, INT32_MAX};

TEST(Surface, ColoursOffThePaletteComeBackFromEveryOperation) {
  for (const Colour c : kOffPalette) {
    FramebufferSurface s = pixelSurface(20, 20);
    s.plot(1, 1, c);
    s.drawLine(0, 10, 19, 10, c);
    s.fillBox(12, 12, 16, 15, c);
    s.setPenWidth(5);
    s.plot(5, 5, c);
    s.drawLine(10, 2, 17, 2, c);
    EXPECT_EQ(s.readPixel(1, 1), c) << c;
    EXPECT_EQ(s.readPixel(19, 10), c) << c;
    EXPECT_EQ(s.readPixel(15, 14), c) << c;
    EXPECT_EQ(s.readPixel(7, 5), c) << c;   // the dot's right edge
    EXPECT_EQ(s.readPixel(17, 4), c) << c;  // the wide line's lower edge at its end
    EXPECT_EQ(s.readPixel(0, 0), 0);
    EXPECT_EQ(s.pixel(5, 3), c);
    // Cleared with it as the background: every pixel.
    s.setBackgroundColor(c);
    s.clear();
    const std::vector<std::uint32_t> all = s.expandColours();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [c](std::uint32_t v) {
      return v == std::uint32_t(c);
    })) << c;
    EXPECT_EQ(s.readPixel(19, 19), c);
  }
}

// Far more distinct colours than there are codes: each pixel keeps its own, drawn by each kind
// of operation, and overdrawing or clearing the pixels that hold them leaves nothing behind.
TEST(Surface, EveryDistinctColourSurvivesPastTheCodesThereAre) {
  constexpr int kW = 64, kH = 40;
  FramebufferSurface s = pixelSurface(kW, kH);
  std::vector<Colour> want(kW * kH, 0);
  auto colourOf = [](int k) { return rgb(17, 0, 0) + 977 * k; };
  // Pixel k of the first 30 rows, one operation kind after another.
  for (int k = 0; k < kW * 30; ++k) {
    const int x = k % kW, y = k / kW;
    switch (k % 3) {
      case 0:
        s.plot(float(x), float(y), colourOf(k));
        break;
      case 1:
        s.drawLine(float(x), float(y), float(x), float(y), colourOf(k));
        break;
      default:
        s.fillBox(float(x), float(y), float(x), float(y), colourOf(k));
        break;
    }
    want[k] = colourOf(k);
  }
  // Pen-5 dots in the rows below, each over the last; and a palette colour over some of both.
  s.setPenWidth(5);
  for (int x = 2; x < kW - 2; x += 3) {
    s.plot(float(x) + 0.5f, 35.5f, colourOf(5000 + x));
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        if (dx * dx + dy * dy <= 6) want[(35 + dy) * kW + x + dx] = colourOf(5000 + x);
      }
    }
  }
  s.setPenWidth(1);
  for (int x = 0; x < kW; x += 2) {
    s.plot(float(x), 20, palette16(11));
    want[20 * kW + x] = palette16(11);
  }
  EXPECT_EQ(s.colourCodes().sideCount(), ColourCodes::kSideCapacity);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(s.readPixel(float(x), float(y)), want[y * kW + x]) << x << ", " << y;
  }
  // A clear leaves no pixel with a colour it had, and the codes start afresh.
  s.clear();
  EXPECT_EQ(s.colourCodes().sideCount(), 0);
  s.plot(3, 3, colourOf(7));
  EXPECT_EQ(s.readPixel(3, 3), colourOf(7));
  EXPECT_EQ(s.readPixel(4, 3), 0);
}

TEST(Surface, PaletteIsTheStandardSixteen) {
  EXPECT_EQ(palette16(0), 0);
  EXPECT_EQ(palette16(1), rgb(0, 0, 128));
  EXPECT_EQ(palette16(7), rgb(192, 192, 192));
  EXPECT_EQ(palette16(9), 0xff0000);  // light blue: blue is the high byte
  EXPECT_EQ(palette16(12), 255);
  EXPECT_EQ(palette16(14), rgb(255, 255, 0));
  EXPECT_EQ(palette16(15), 0xffffff);
}

TEST(Surface, DirtyRectangleBoundsTheBlocksThatChanged) {
  FramebufferSurface s = pixelSurface(50, 40);
  EXPECT_TRUE(s.takeDirty().empty());
  s.plot(10, 5, 1);
  s.fillBox(20, 30, 25, 35, 1);
  const PixelRect r = s.takeDirty();
  EXPECT_EQ(r.x0, 8);  // in whole blocks of 8 x 8 pixels
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 32);
  EXPECT_EQ(r.y1, 40);
  EXPECT_TRUE(s.takeDirty().empty());
  s.plot(-4, 2, 1);  // clipped away: nothing changed
  EXPECT_TRUE(s.takeDirty().empty());
}

TEST(Surface, ChargesEachOperationAndCallsBackAtTheLimit) {
  FramebufferSurface s(10, 10);
  s.setCosts({.plot = 3, .line = 5, .box = 7, .read = 1, .clear = 11});
  int calls = 0;
  struct Ctx {
    int* calls;
    FramebufferSurface* s;
    void (*again)(void*);
  } ctx{&calls, &s, nullptr};
  s.setChargeLimit(
      10,
      [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        ++*c->calls;
        c->s->setChargeLimit(c->s->charged() + 9, c->again, p);
      },
      &ctx);
  ctx.again = [](void* p) { ++*static_cast<Ctx*>(p)->calls; };
  s.plot(0, 0, 1);
  s.plot(0, 0, 1);
  s.plot(0, 0, 1);  // 9: under the limit
  EXPECT_EQ(calls, 0);
  (void)s.readPixel(0, 0);  // 10: reaches it
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(s.charged(), 10u);
  s.plot(0, 0, 1);
  s.plot(0, 0, 1);
  EXPECT_EQ(calls, 1);
  s.plot(0, 0, 1);  // 19: reaches the limit the callback moved on to
  EXPECT_EQ(calls, 2);
  (void)s.readPixel(0, 0);  // past a limit nobody moved: called again
  EXPECT_EQ(calls, 3);
  s.setChargeLimit(UINT64_MAX, nullptr, nullptr);
  s.drawLine(0, 0, 1, 1, 1);
  s.fillBox(0, 0, 1, 1, 1);
  s.clear();
  EXPECT_EQ(s.charged(), 20u + 5 + 7 + 11);
}

// The limit's callbacks seen while reading, at what charge each came; each moves the limit on by
// `step` and draws on the row being read, further along (with 0 it leaves the limit where it is,
// and draws nothing).
struct ReadLog {
  FramebufferSurface* s = nullptr;
  float rowY = 0;
  std::uint64_t step = 0;
  std::vector<std::uint64_t> calls;
  static void onLimit(void* p) {
    auto* l = static_cast<ReadLog*>(p);
    l->calls.push_back(l->s->charged());
    if (!l->step) return;  // a plot now would call back again at once
    l->s->setChargeLimit(l->s->charged() + l->step, onLimit, p);
    const float unit = float(l->s->scaleWidth() / l->s->width());
    l->s->plot(float(l->calls.size() * 3 % 64) * unit, l->rowY, rgb(9, 9, int(l->calls.size())));
  }
};

// A row read at once is the same reads as one readPixel a point: the same colours (off the
// surface too, and kept beside their codes), the same charges, and the limit's callback at the
// same reads, where what it draws on the rest of the row is read back too.
TEST(Surface, ReadRowIsTheReadsOfReadPixelOneByOne) {
  struct Case {
    ScaleMode mode;
    long x0, y;
    int n;
    std::uint64_t readCost, step;
  };
  const Case cases[] = {
      {ScaleMode::pixels, -3, 4, 80, 1, 7},      {ScaleMode::pixels, 0, 12, 64, 3, 10},
      {ScaleMode::pixels, 5, 9, 12, 1, 0},       {ScaleMode::pixels, 2, 16, 20, 1, 5},
      {ScaleMode::pixels, 0, -1, 9, 2, 4},       {ScaleMode::pixels, 0, 3, 70, 0, 1},
      {ScaleMode::pixels, 1, 15, 64, 40, 1},     {ScaleMode::pixels, -100, 8, 20, 1, 3},
      {ScaleMode::pixels, 70, 10, 5, 1, 2},      {ScaleMode::pixels, 64, 10, 1, 1, 1},
      {ScaleMode::twips, -20, 150, 1000, 1, 97}, {ScaleMode::twips, 100, 239, 900, 5, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.mode == ScaleMode::pixels ? "pixels" : "twips") << " x0 " << c.x0 << " y "
                 << c.y << " n " << c.n << " cost " << c.readCost << " step " << c.step);
    FramebufferSurface one(64, 16), row(64, 16);
    ReadLog logOne, logRow;
    for (auto [s, log] : {std::pair{&one, &logOne}, {&row, &logRow}}) {
      s->setScaleMode(c.mode);
      const float unit = float(s->scaleWidth() / s->width());
      // More colours than there are codes: some pixels keep their values beside them.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
          s->plot(float(x) * unit, float(y) * unit,
                  (x + y) % 2 == 0 ? rgb(x, y, 3) : palette16((x + y) % 16));
      s->setCosts({.plot = 0, .line = 0, .box = 0, .read = c.readCost, .clear = 0});
      *log = ReadLog{s, float(c.y), c.step, {}};
      s->setChargeLimit(s->charged() + 5, ReadLog::onLimit, log);
    }
    ASSERT_NE(std::count(row.codeRow(9), row.codeRow(9) + 64, ColourCodes::kEscape), 0);
    std::vector<Colour> byPixel(std::size_t(c.n)), byRow(std::size_t(c.n), 12345);
    for (int i = 0; i < c.n; ++i)
      byPixel[std::size_t(i)] = one.readPixel(float(c.x0 + i), float(c.y));
    row.readRow(c.x0, c.y, c.n, byRow.data());
    EXPECT_EQ(byRow, byPixel);
    EXPECT_EQ(logRow.calls, logOne.calls);
    EXPECT_EQ(row.charged(), one.charged());
    if (c.readCost * std::uint64_t(c.n) >= 5) {
      EXPECT_FALSE(logOne.calls.empty());
    }
  }
}

}  // namespace
}  // namespace stereo
