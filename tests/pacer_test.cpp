// The window's pacer: frames at the display's refreshes, and the charged build time of a scene.
#include <gtest/gtest.h>

#include <memory>

#include "engine/dot_field.hpp"
#include "shell/pacer.hpp"

namespace stereo {
namespace {

// A second of refreshes at 60, 144 and 59.94 Hz, some of them missed: the frames charge a
// second of drawing time between them, as many plots a second at every rate.
TEST(FramePacing, EveryRefreshRateDrawsTheSameTimeASecond) {
  for (const std::int64_t period : {16'666'667LL, 6'944'444LL, 16'683'350LL}) {
    RefreshTimer timer;
    const std::int64_t start = 5'000'000'000;
    timer.restart(start, period);
    std::uint64_t charged = period;  // the frame drawn as the picture began
    int frames = 1;
    for (std::int64_t now = start; now < start + 1'000'000'000; now += 1'000'000) {
      // A frame taking 20 ms every 100 ms: refreshes missed meanwhile are made up.
      if ((now - start) % 100'000'000 < 20'000'000) continue;
      const std::uint64_t refreshes = timer.take(now);
      if (refreshes == 0) continue;
      EXPECT_LE(refreshes, 3u) << "period " << period;
      charged += frameCharge(refreshes, period);
      ++frames;
    }
    EXPECT_NEAR(double(charged), 1e9, double(period) + 1) << "period " << period;
    // A frame at every refresh but those missed (a fifth of the time).
    EXPECT_LE(frames, 1e9 / double(period) + 1) << "period " << period;
    EXPECT_GE(frames, 0.8 * 1e9 / double(period)) << "period " << period;
  }
}

TEST(FramePacing, FramesFallAtWholeRefreshesFromTheStart) {
  RefreshTimer timer;
  timer.restart(1'000, 6'944'444);
  EXPECT_EQ(timer.next(), 6'945'444);
  EXPECT_EQ(timer.take(6'945'443), 0u);
  EXPECT_EQ(timer.take(6'945'444), 1u);
  // Late by a refresh and a half: two have fallen, and the next is on the grid still.
  EXPECT_EQ(timer.take(1'000 + 3 * 6'944'444 + 3'000'000), 2u);
  EXPECT_EQ(timer.next(), 1'000 + 4 * 6'944'444);
}

TEST(FramePacing, ALongStallIsTakenAsGiven) {
  // Up to kMaxLag of drawing made up beyond the frame's own, and no more.
  EXPECT_EQ(frameCharge(1, 16'666'667), 16'666'667u);
  EXPECT_EQ(frameCharge(2, 16'666'667), 2 * 16'666'667u);
  EXPECT_EQ(frameCharge(60, 16'666'667), 2 * 16'666'667u);
  EXPECT_EQ(frameCharge(60, 6'944'444), 5 * 6'944'444u);
  EXPECT_LE(frameCharge(1000, 1'000'000), std::uint64_t(kMaxLag) + 1'000'000);
}

TEST(FramePacing, AModesRefreshPeriodComesFromItsTimings) {
  struct Case {
    unsigned long dotClock;
    unsigned hTotal, vTotal;
    bool doubleScan, interlace;
    std::int64_t period;
  } cases[] = {
      {148'500'000, 2200, 1125, false, false, 16'666'667},  // 1080p at 60 Hz
      {356'400'000, 2200, 1125, false, false, 6'944'444},   // 1080p at 144 Hz
      {74'250'000, 2200, 1125, false, true, 16'666'667},    // 1080i: 60 fields a second
      {12'587'500, 800, 262, true, false, 33'302'880},      // a doublescan 320x240
      {0, 2200, 1125, false, false, 0},                     // Xvfb's: no timings
      {148'500'000, 0, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modeRefreshPeriod(c.dotClock, c.hTotal, c.vTotal, c.doubleScan, c.interlace),
              c.period)
        << c.dotClock << " " << c.hTotal << "x" << c.vTotal;
  }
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

// A frame of kFrameTime at every limit, as the window's frames are.
struct Frames {
  FramebufferSurface* surface;
  std::uint64_t end = kFrameTime;
  int shown = 0;
  static void onLimit(void* self) {
    auto& f = *static_cast<Frames*>(self);
    f.end += kFrameTime;
    f.surface->setChargeLimit(f.end, onLimit, self);
    ++f.shown;
  }
};

TEST(FramePacer, TiledFieldBuildsInAQuarterToOneSecondAtFullHd) {
  auto state = std::make_unique<SaverState>();
  FramebufferSurface surface(1920, 1080);
  surface.setCosts(kOperationCosts);
  ChargingHost host(surface);
  Frames frames{&surface};
  surface.setChargeLimit(frames.end, Frames::onLimit, &frames);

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
