// The MouseMove rule: what ends the saver, and what a change of unit must not do.
#include <gtest/gtest.h>

#include "shell/pointer.hpp"

namespace stereo {
namespace {

constexpr ScaleMode kTwips = ScaleMode::twips;
constexpr ScaleMode kPixels = ScaleMode::pixels;

TEST(MouseMoveRule, FirstReportOnlyRecordsHoweverFar) {
  PointerState p;
  EXPECT_FALSE(mouseMoveEnds(p, 28000, 16000, kTwips, 15));
  EXPECT_EQ(p.mouseSeen, 1);
  EXPECT_EQ(p.lastMouseX, 28000);
  EXPECT_EQ(p.lastMouseY, 16000);
  // The next report is measured from there, not from the origin.
  EXPECT_FALSE(mouseMoveEnds(p, 28100, 16100, kTwips, 15));
}

TEST(MouseMoveRule, JumpMustExceedTheLimitStrictly) {
  struct Case {
    float x, y;
    bool ends;
  } cases[] = {
      {300, 100, false},     // squared jump exactly 100000
      {300, 100.01f, true},  // just above
      {-316, 0, false},      // 99856
      {0, 317, true},        // 100489
  };
  for (const Case& c : cases) {
    PointerState p;
    mouseMoveEnds(p, 0, 0, kPixels, 15);
    EXPECT_EQ(mouseMoveEnds(p, c.x, c.y, kPixels, 15), c.ends) << c.x << ", " << c.y;
  }
}

TEST(MouseMoveRule, SlowTravelNeverEnds) {
  PointerState p;
  for (int k = 0; k <= 2000; ++k)
    ASSERT_FALSE(mouseMoveEnds(p, float(k * 300), float(k * 10), kTwips, 15)) << k;
}

TEST(MouseMoveRule, ChangeOfUnitIsNotAJump) {
  // Recorded at pixel (1000, 500) in twips; the scene then switches to pixels.
  PointerState p;
  mouseMoveEnds(p, 15000, 7500, kTwips, 15);
  EXPECT_FALSE(mouseMoveEnds(p, 1001, 500, kPixels, 15));
  EXPECT_EQ(p.lastMouseUnit, kPixels);
  // And back to twips: a step of one pixel is 15 twips.
  EXPECT_FALSE(mouseMoveEnds(p, 15030, 7500, kTwips, 15));
  EXPECT_EQ(p.lastMouseUnit, kTwips);
}

TEST(MouseMoveRule, LimitStaysInTheCurrentUnit) {
  // After a switch to pixels, the limit is about 316 pixels, not 316 twips.
  PointerState p;
  mouseMoveEnds(p, 15000, 0, kTwips, 15);
  EXPECT_FALSE(mouseMoveEnds(p, 1316, 0, kPixels, 15));
  PointerState q;
  mouseMoveEnds(q, 15000, 0, kTwips, 15);
  EXPECT_TRUE(mouseMoveEnds(q, 1317, 0, kPixels, 15));
  // After a switch to twips, about 21 pixels: 22 pixels recorded in pixels end it.
  PointerState r;
  mouseMoveEnds(r, 1000, 0, kPixels, 15);
  EXPECT_TRUE(mouseMoveEnds(r, 1022 * 15, 0, kTwips, 15));
}

// At pixel scale 2 a jump counts in the picture's drawn pixels: twice as many screen pixels as at
// scale 1, the same distance on a screen of twice the density. Crossing onto a monitor drawn at
// another scale carries the last position over, so the crossing alone is no jump.
TEST(MouseMoveRule, JumpsCountInDrawnPixels) {
  // In pixels the limit is about 316 drawn pixels: 632 screen pixels at scale 2.
  PointerState p;
  pixelMoveEnds(p, 0, 0, kPixels, 15, 2);
  EXPECT_FALSE(pixelMoveEnds(p, 632, 0, kPixels, 15, 2));
  EXPECT_TRUE(pixelMoveEnds(p, 632 + 634, 0, kPixels, 15, 2));
  // In twips about 21 drawn pixels: 42 screen pixels at scale 2.
  PointerState q;
  pixelMoveEnds(q, 100, 100, kTwips, 15, 2);
  EXPECT_FALSE(pixelMoveEnds(q, 142, 100, kTwips, 15, 2));
  EXPECT_TRUE(pixelMoveEnds(q, 186, 100, kTwips, 15, 2));
  // From a scale 2 monitor at x 3839 onto a scale 1 monitor at x 3840: one screen pixel.
  PointerState r;
  pixelMoveEnds(r, 3839, 500, kTwips, 15, 2);
  EXPECT_FALSE(pixelMoveEnds(r, 3840, 500, kTwips, 15, 1));
  EXPECT_EQ(r.lastMouseScale, 1);
  EXPECT_FALSE(pixelMoveEnds(r, 3839, 500, kTwips, 15, 2));
  EXPECT_TRUE(pixelMoveEnds(r, 3839 + 44, 500, kTwips, 15, 2));
}

}  // namespace
}  // namespace stereo
