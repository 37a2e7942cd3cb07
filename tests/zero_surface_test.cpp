// A surface with no pixels in one direction, as a minimised window has: every operation is
// clipped away, and every scene's tick ends without drawing, in either unit.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/tick.hpp"
#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {
namespace {

// Ends a tick that yields far more often than any scene does (the overlays on the largest
// screens yield a few million times): a scene looping for ever is reported, not waited for.
class BoundedHost final : public Host {
 public:
  void yieldEvents() override {
    if (++yields > 200'000'000) throw std::runtime_error("the tick does not end");
  }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return seed_++; }
  long yields = 0;

 private:
  std::uint32_t seed_ = 7;
};

struct Empty {
  int width, height;
};

class ZeroSurface : public ::testing::TestWithParam<Empty> {};

TEST_P(ZeroSurface, OperationsDrawNothing) {
  FramebufferSurface s(GetParam().width, GetParam().height);
  for (const ScaleMode mode : {ScaleMode::twips, ScaleMode::pixels}) {
    s.setScaleMode(mode);
    for (const int pen : {1, 5, 255}) {
      s.setPenWidth(pen);
      s.clear();
      s.plot(0, 0, palette16(15));
      s.plot(-3, 2, palette16(15));
      s.drawLine(-100, -100, 1e6f, 1e6f, palette16(12));
      s.drawLine(0, 0, 0, 0, palette16(12));
      s.fillBox(0, 0, 1e9f, 1e9f, 0);
      EXPECT_EQ(s.readPixel(0, 0), kOutside);
      EXPECT_TRUE(s.takeDirty().empty());
    }
  }
}

TEST_P(ZeroSurface, EveryTickEndsAndDrawsNothing) {
  const auto state = std::make_unique<SaverState>();
  FramebufferSurface s(GetParam().width, GetParam().height);
  BoundedHost host;
  // In twips as the saver starts, then in pixels as a scene of the block and disc overlays
  // leaves it; a minimised window keeps whatever the last tick left.
  for (const ScaleMode mode : {ScaleMode::twips, ScaleMode::pixels}) {
    for (int n = 1; n <= kSceneCount; ++n) {
      s.setScaleMode(mode);
      SCOPED_TRACE("scene " + std::to_string(n));
      static_cast<void>(runTick(*state, s, host, n));
      EXPECT_TRUE(s.takeDirty().empty());
      EXPECT_EQ(state->surfaceWidth * state->surfaceHeight, 0);
    }
  }
  // Random scenes back to back, as a window left minimised for a long time runs them.
  for (int k = 0; k < 60; ++k)
    static_cast<void>(runTick(*state, s, host));
  EXPECT_TRUE(s.takeDirty().empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZeroSurface,
                         ::testing::Values(Empty{0, 0}, Empty{0, 600}, Empty{800, 0}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace stereo
