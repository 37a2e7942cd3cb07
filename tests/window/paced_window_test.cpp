// The paced tick loop without a display: SDL's event queue alone, events pushed by the test, and a
// stretch of drawing without a yield as the slowest scenes have (up to a second of pacing).
#include "shell/paced_window.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace stereo {
namespace {

struct Ended {};

// A front end with no window: it shows nothing, ends on a key press (by throwing, so that the
// test goes on) and records every event it is handed.
class ProbeWindow final : public PacedWindow {
 public:
  ProbeWindow() {
    resizeSurface(64, 48);
    startTicking();
  }
  FramebufferSurface& surface() { return *surface_; }
  std::vector<Uint32> handled;

 private:
  void present() override {}
  void handle(const SDL_Event& event) override {
    handled.push_back(event.type);
    if (endsProgram(event)) throw Ended{};
  }
  bool endsProgram(const SDL_Event& event) const override { return event.type == SDL_KEYDOWN; }
  void beforeTick() override {}
};

// A front end that records the scene each tick drew and ends after `ticks` of them. Its plots
// cost no drawing time, so that the ticks follow each other quickly.
class SceneProbe final : public PacedWindow {
 public:
  SceneProbe(std::vector<int> scenes, std::size_t ticks)
      : PacedWindow(std::move(scenes)), ticks_(ticks) {
    resizeSurface(64, 48);
    surface_->setCosts({});
    startTicking();
  }
  std::vector<int> drawn;

 private:
  void present() override {}
  void handle(const SDL_Event&) override {}
  bool endsProgram(const SDL_Event&) const override { return false; }
  void beforeTick() override {
    if (started_) drawn.push_back(state_->sceneNumber);
    started_ = true;
    if (drawn.size() == ticks_) throw Ended{};
    tickSoon();
  }
  std::size_t ticks_;
  bool started_ = false;
};

class PacedWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override { SDL_Quit(); }

  static void push(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  // Plots without a yield until `frames` frames of drawing time have been charged.
  static void drawWithoutYield(ProbeWindow& window, int frames) {
    FramebufferSurface& s = window.surface();
    const std::uint64_t end = s.charged() + std::uint64_t(frames) * kFrameTime;
    while (s.charged() < end)
      s.plot(10, 10, rgb(255, 255, 255));
  }
};

TEST_F(PacedWindowTest, AKeyEndsALongStretchWithoutYieldsAtTheNextFrameBoundary) {
  ProbeWindow window;
  push(SDL_MOUSEMOTION);
  push(SDL_KEYDOWN);
  const std::uint64_t start = window.surface().charged();
  EXPECT_THROW(drawWithoutYield(window, 60), Ended);
  // Ended within the first two frames of a stretch of sixty, and the pointer move ahead of the
  // key was left for the next yield.
  EXPECT_LE(window.surface().charged() - start, 2 * kFrameTime);
  EXPECT_EQ(window.handled, std::vector<Uint32>{SDL_KEYDOWN});
}

TEST_F(PacedWindowTest, OtherInputWaitsForTheNextYield) {
  ProbeWindow window;
  push(SDL_MOUSEMOTION);
  drawWithoutYield(window, 4);
  EXPECT_TRUE(window.handled.empty());
  window.yieldEvents();
  EXPECT_EQ(window.handled, std::vector<Uint32>{SDL_MOUSEMOTION});
}

TEST_F(PacedWindowTest, ListedScenesAreDrawnInTurnAndStartOverAfterTheLast) {
  SceneProbe window({2, 7, 1}, 5);
  EXPECT_THROW(window.run(), Ended);
  EXPECT_EQ(window.drawn, (std::vector<int>{2, 7, 1, 2, 7}));
}

}  // namespace
}  // namespace stereo
