// The window's pacer: the charged build time of a scene and the frame boundaries it falls into.
#include <gtest/gtest.h>

#include <memory>

#include "engine/dot_field.hpp"
#include "shell/pacer.hpp"

namespace stereo {
namespace {

TEST(FramePacer, WaitsForWallClockOnAFastMachine) {
  FramePacer pacer;
  pacer.restart(1000, 5'000'000'000);
  EXPECT_EQ(pacer.limit(), kFrameTime);
  // The boundary falls when only 1 ms of wall time has passed: wait until the charge is due.
  const std::uint64_t charged = pacer.limit() + 300;  // the last operation overshot a little
  EXPECT_EQ(pacer.boundary(charged, 5'001'000'000),
            5'000'000'000 + std::int64_t(kFrameTime) - 1000 + 300);
  EXPECT_EQ(pacer.limit(), 2 * kFrameTime);
}

TEST(FramePacer, TakesALagAsGivenOnASlowMachine) {
  FramePacer pacer;
  pacer.restart(0, 0);
  // A lag within the allowance is still made up: the due time lies in the past.
  EXPECT_EQ(pacer.boundary(kFrameTime, kMaxLag + std::int64_t(kFrameTime)),
            std::int64_t(kFrameTime));
  // Beyond it, the pacer starts from now and later boundaries are counted from there.
  const std::int64_t late = 10 * std::int64_t(kFrameTime);
  EXPECT_EQ(pacer.boundary(2 * kFrameTime, late), late);
  EXPECT_EQ(pacer.boundary(3 * kFrameTime, late), late + std::int64_t(kFrameTime));
}

// Charges yields to the surface as the window does.
class ChargingHost final : public Host {
 public:
  explicit ChargingHost(FramebufferSurface& s) : surface_(s) {}
  void yieldEvents() override { surface_.charge(kYieldCost); }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return 7; }

 private:
  FramebufferSurface& surface_;
};

struct Frames {
  FramePacer pacer;
  FramebufferSurface* surface;
  int shown = 0;
  static void onLimit(void* self) {
    auto& f = *static_cast<Frames*>(self);
    f.pacer.boundary(f.surface->charged(), 0);
    f.surface->setChargeLimit(f.pacer.limit(), onLimit, self);
    ++f.shown;
  }
};

TEST(FramePacer, TiledFieldBuildsInAQuarterToOneSecondAtFullHd) {
  auto state = std::make_unique<SaverState>();
  FramebufferSurface surface(1920, 1080);
  surface.setCosts(kOperationCosts);
  ChargingHost host(surface);
  Frames frames{FramePacer{}, &surface};
  frames.pacer.restart(surface.charged(), 0);
  surface.setChargeLimit(frames.pacer.limit(), Frames::onLimit, &frames);

  const std::uint64_t start = surface.charged();
  runTick(*state, surface, host, 1);
  const std::uint64_t scene = surface.charged() - start;
  Tick tick{*state, surface, host};
  const std::uint64_t before = surface.charged();
  drawTiledField(tick);
  const std::uint64_t field = surface.charged() - before;

  EXPECT_GE(field, 250'000'000u);
  EXPECT_LE(field, 1'000'000'000u);
  EXPECT_LE(scene, 1'000'000'000u);
  // One picture for every frame of charge, none skipped or doubled.
  EXPECT_EQ(std::uint64_t(frames.shown), surface.charged() / kFrameTime);
}

}  // namespace
}  // namespace stereo
