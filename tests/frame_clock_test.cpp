// Several pictures on one frame clock, over a screen that shows nothing and keeps its own time:
// each picture is exactly what the renderer draws from its seed, they draw in step one frame at a
// time, and a changed layout starts afresh only the pictures it changes.
#include "shell/frame_clock.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/tick.hpp"

namespace stereo {
namespace {

// Time moves only when the clock waits for it, so a run is the same every time.
class VirtualScreen final : public FrameClock::Screen {
 public:
  std::atomic<std::int64_t> time{1'000'000'000};
  // Asked before every wait between frames (every picture stopped): false ends the run.
  std::function<bool()> goOn = [] { return true; };
  std::function<void()> onBetween = [] {};
  FrameClock* clock = nullptr;
  long flushes = 0;
  // Per picture: charged drawing time, and the time, each time it was shown with changes.
  std::map<std::size_t, std::vector<std::uint64_t>> shownAt;
  std::map<std::size_t, std::vector<std::int64_t>> shownWhen;
  // Per output, a refresh of its own where given a period (else all in step at the default);
  // those also in `telling` are told of by the screen, at whole periods of the time.
  std::map<int, std::int64_t> periods;
  std::map<int, bool> telling, asked;
  bool silent = false;  // says it tells, then never does

  std::int64_t now() const override { return time.load(); }
  void show(std::size_t k, Picture& p) override {
    const PixelRect changed = p.surface().takeDirty();
    if (!changed.empty()) {
      shownAt[k].push_back(p.surface().charged());
      shownWhen[k].push_back(time.load());
    }
  }
  int refreshOf(const PicturePlace& place) const override {
    return periods.count(place.output) ? place.output : -1;
  }
  std::int64_t refreshPeriod(int refresh) const override {
    return refresh < 0 ? std::int64_t(kFrameTime) : periods.at(refresh);
  }
  bool awaitRefresh(int refresh) override {
    if (!telling[refresh]) return false;
    asked[refresh] = true;
    return true;
  }
  void flush() override { ++flushes; }
  bool wait(std::int64_t until, int wakeFd, bool) override {
    if (wakeFd >= 0) {
      pollfd p{wakeFd, POLLIN, 0};
      EXPECT_EQ(poll(&p, 1, 20'000), 1) << "a picture did not stop within 20 s";
      return true;
    }
    if (!goOn()) return false;
    // The first refresh told of that falls before `until`.
    int told = -1;
    std::int64_t at = until;
    for (const auto& [refresh, wanted] : asked) {
      if (!wanted || silent) continue;
      const std::int64_t period = periods.at(refresh);
      const std::int64_t next = (time.load() / period + 1) * period;
      if (next < at) {
        at = next;
        told = refresh;
      }
    }
    if (at == FrameClock::kNever) return false;
    if (at > time.load()) time = at;
    if (told >= 0) {
      asked[told] = false;
      clock->refreshed(told, 1);
    }
    return true;
  }
  void between() override { onBetween(); }
};

// A renderer's run: tick k seeded with seed + k - 1, the scenes forced in turn.
class SeededHost final : public Host {
 public:
  explicit SeededHost(std::uint32_t seed) : next_(seed) {}
  void yieldEvents() override {}
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return next_++; }

 private:
  std::uint32_t next_;
};

std::vector<std::uint32_t> rendered(int w, int h, std::uint32_t seed,
                                    const std::vector<int>& scenes, int ticks) {
  auto state = std::make_unique<SaverState>();
  FramebufferSurface surface(w, h, Picture::kTwipsPerPixel);
  SeededHost host(seed);
  for (int k = 0; k < ticks; ++k)
    runTick(*state, surface, host, scenes[std::size_t(k) % scenes.size()]);
  return surface.expandColours();
}

std::vector<std::uint32_t> pixelsOf(Picture& p) {
  return p.surface().expandColours();
}

PicturePlace place(int output, int x, int y, int w, int h) {
  return {output, PixelRect{x, y, x + w, y + h}};
}

TEST(FrameClock, EachPictureIsWhatTheRendererDrawsFromItsSeed) {
  VirtualScreen screen;
  PictureOptions options;
  options.scenes = {3, 15, 46};
  options.fixedSeed = 7;
  FrameClock clock(screen, options);
  clock.setLayout({place(0, 0, 0, 160, 90), place(0, 160, 0, 96, 120), place(1, 0, 0, 61, 33)});
  // A tiled field, a strip field and a falling overlay that reads the surface back, and the
  // first of them again: stopped once every picture has finished its fourth tick.
  screen.goOn = [&] {
    for (std::size_t k = 0; k < clock.size(); ++k)
      if (clock.picture(k).ticks() < 4 || clock.picture(k).drawing()) return true;
    return false;
  };
  clock.run();
  ASSERT_EQ(clock.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    Picture& p = clock.picture(k);
    EXPECT_EQ(p.ticks(), 4) << "picture " << k;
    EXPECT_EQ(pixelsOf(p), rendered(p.surface().width(), p.surface().height(),
                                    7 + 1000 * std::uint32_t(k), options.scenes, 4))
        << "picture " << k;
  }
}

int threadsNow() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(FrameClock, MorePicturesThanCoresRunOnAThreadPerCoreEachTheRenderersPicture) {
  VirtualScreen screen;
  PictureOptions options;
  options.scenes = {3, 46};
  options.fixedSeed = 11;
  FrameClock clock(screen, options);
  const int pictures = FrameClock::maxThreads() + 5;
  std::vector<PicturePlace> places;
  for (int k = 0; k < pictures; ++k)
    places.push_back(place(k % 3, 64 * k, 0, 40 + k, 30 + k % 7));
  const int before = threadsNow();
  clock.setLayout(places);
  int most = threadsNow();
  // Stopped once every picture has finished its second tick (a falling overlay's, which reads
  // the surface back).
  screen.goOn = [&] {
    most = std::max(most, threadsNow());
    for (std::size_t k = 0; k < clock.size(); ++k)
      if (clock.picture(k).ticks() < 2 || clock.picture(k).drawing()) return true;
    return false;
  };
  clock.run();
  EXPECT_LE(most - before, FrameClock::maxThreads());
  for (std::size_t k = 0; k < clock.size(); ++k) {
    Picture& p = clock.picture(k);
    EXPECT_EQ(pixelsOf(p), rendered(p.surface().width(), p.surface().height(),
                                    11 + 1000 * std::uint32_t(k), options.scenes, 2))
        << "picture " << k;
  }
}

TEST(FrameClock, PicturesDrawInStepOneFrameOfDrawingTimeAtATime) {
  VirtualScreen screen;
  PictureOptions options;
  options.scenes = {1};
  FrameClock clock(screen, options);
  clock.setLayout({place(0, 0, 0, 320, 180), place(0, 320, 0, 200, 200)});
  const std::int64_t start = screen.now();
  std::vector<std::int64_t> flushTimes;
  screen.goOn = [&] {
    flushTimes.push_back(screen.now());
    return screen.now() - start < 3'000'000'000;
  };
  clock.run();
  // Both drew their first tick in the same frames: shown at the same count of frames, each frame
  // one frame of drawing time (an operation may run past the boundary by its own cost).
  for (std::size_t k = 0; k < 2; ++k) {
    const std::vector<std::uint64_t>& at = screen.shownAt[k];
    ASSERT_GT(at.size(), 10u) << "picture " << k;
    // The tick's last frame ends where the tick does.
    for (std::size_t f = 1; f + 1 < at.size(); ++f) {
      EXPECT_GE(at[f] - at[f - 1], kFrameTime - 100'000) << "picture " << k << " frame " << f;
      EXPECT_LE(at[f] - at[f - 1], kFrameTime + 2'100'000) << "picture " << k << " frame " << f;
    }
  }
  // While drawing, frames fall due 16 ms apart on the clock.
  int steps = 0;
  for (std::size_t f = 2; f + 1 < flushTimes.size() && steps < 10; ++f) {
    if (flushTimes[f] - flushTimes[f - 1] == std::int64_t(kFrameTime)) ++steps;
  }
  EXPECT_EQ(steps, 10);
}

// A 144 Hz monitor counted on the clock and a 60 Hz one whose refreshes the screen tells of, side
// by side: each picture is shown at its own monitor's refreshes, and both build as fast in
// wall-clock time.
TEST(FrameClock, EachMonitorsPicturesAreShownAtItsOwnRefreshes) {
  VirtualScreen screen;
  screen.periods = {{0, 6'944'444}, {1, 16'666'667}};
  screen.telling[1] = true;
  PictureOptions options;
  options.scenes = {46};  // a long tick, drawing for all of the run
  options.fixedSeed = 5;
  FrameClock clock(screen, options);
  screen.clock = &clock;
  clock.setLayout({place(0, 0, 0, 320, 180), place(1, 0, 0, 320, 180), place(0, 320, 0, 100, 80)});
  const std::int64_t start = screen.now();
  screen.goOn = [&] { return screen.now() - start < 2'000'000'000; };
  clock.run();
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int64_t period = k == 1 ? 16'666'667 : 6'944'444;
    const std::vector<std::int64_t>& when = screen.shownWhen[k];
    ASSERT_GT(when.size(), 100u) << "picture " << k;
    // Every interval is whole refreshes (the 60 Hz grid rounds to the nanosecond), nearly all of
    // them one: only the tick's set-up, which changes nothing, shows no change for a while.
    int single = 0;
    for (std::size_t f = 1; f < when.size(); ++f) {
      const std::int64_t d = when[f] - when[f - 1];
      const std::int64_t refreshes = (d + period / 2) / period;
      EXPECT_LE(std::abs(d - refreshes * period), refreshes) << "picture " << k << " frame " << f;
      if (refreshes == 1) ++single;
    }
    EXPECT_GE(single, int(when.size()) * 9 / 10) << "picture " << k;
    // As much drawing time as wall-clock time between two frames shown.
    const std::size_t from = 10;
    const double charged = double(screen.shownAt[k].back() - screen.shownAt[k][from]);
    const double elapsed = double(when.back() - when[from]);
    EXPECT_NEAR(charged, elapsed, double(period) + 2.1e6) << "picture " << k;
  }
}

TEST(FrameClock, ARefreshNeverToldOfHoldsNoPictureUp) {
  VirtualScreen screen;
  screen.periods = {{0, 16'666'667}};
  screen.telling[0] = true;
  screen.silent = true;
  PictureOptions options;
  options.scenes = {1};
  FrameClock clock(screen, options);
  screen.clock = &clock;
  clock.setLayout({place(0, 0, 0, 160, 90)});
  const std::int64_t start = screen.now();
  screen.goOn = [&] {
    return clock.picture(0).ticks() < 2 && screen.now() - start < 60'000'000'000;
  };
  clock.run();
  // Its first tick drew to the end, a frame every 100 ms, and the second began.
  EXPECT_EQ(clock.picture(0).ticks(), 2);
}

TEST(FrameClock, APictureStandsUntilItsTimerAndNothingRunsMeanwhile) {
  VirtualScreen screen;
  PictureOptions options;
  options.scenes = {1};
  FrameClock clock(screen, options);
  clock.setLayout({place(0, 0, 0, 120, 80)});
  std::vector<std::int64_t> waits;
  const std::int64_t start = screen.now();
  screen.goOn = [&] {
    waits.push_back(screen.now());
    return screen.now() - start < 9'000'000'000;
  };
  clock.run();
  // The first tick 10 ms from the start, the second 5 s after the first tick re-armed Timer1,
  // the third 5 s after that: the clock sleeps through each picture standing in one step.
  int longSteps = 0;
  for (std::size_t k = 1; k < waits.size(); ++k) {
    if (waits[k] - waits[k - 1] > 4'000'000'000) {
      ++longSteps;
      EXPECT_EQ(waits[k] - start, 10'000'000 + 5'000'000'000 * longSteps) << "step " << longSteps;
    }
  }
  EXPECT_EQ(longSteps, 2);
  EXPECT_EQ(clock.picture(0).ticks(), 3);
}

TEST(FrameClock, AChangedLayoutStartsAfreshOnlyThePicturesItChanges) {
  VirtualScreen screen;
  PictureOptions options;
  options.scenes = {46};  // a long tick, so that both are in the middle of it at the change
  FrameClock clock(screen, options);
  clock.setLayout({place(0, 0, 0, 200, 150), place(1, 0, 0, 200, 150)});
  const std::int64_t start = screen.now();
  bool changed = false;
  std::uint64_t keptBefore = 0;
  screen.onBetween = [&] {
    if (!changed && screen.now() - start > 3'000'000'000) {
      changed = true;
      keptBefore = clock.picture(0).surface().charged();
      clock.setLayout({place(0, 0, 0, 200, 150), place(1, 0, 0, 300, 100)});
    }
  };
  screen.goOn = [&] { return screen.now() - start < 4'000'000'000; };
  clock.run();
  ASSERT_TRUE(changed);
  ASSERT_EQ(clock.size(), 2u);
  // The unchanged picture went on from where it was; the other is new, at its new size, and has
  // drawn its own first tick since.
  EXPECT_GT(clock.picture(0).surface().charged(), keptBefore);
  EXPECT_GT(keptBefore, 2'000'000'000u);
  EXPECT_EQ(clock.picture(1).surface().width(), 300);
  EXPECT_GT(clock.picture(1).surface().charged(), 0u);
  EXPECT_LT(clock.picture(1).surface().charged(), 1'100'000'000u);
  EXPECT_EQ(clock.pictureAt(1, 299, 99), 1);
  EXPECT_EQ(clock.pictureAt(1, 300, 0), -1);
  EXPECT_EQ(clock.pictureAt(0, 10, 10), 0);
}

}  // namespace
}  // namespace stereo
