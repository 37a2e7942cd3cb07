// Several pictures on one frame clock. Each picture is a value: its own SaverState, surface and
// seed stream, its ticks running on a stack of its own, so that the engine never learns how many
// pictures there are or where they are shown, and a picture of W x H is exactly what the renderer
// draws at W x H from its seed. The clock lets every picture that is drawing charge one frame of
// drawing time (the window's pacing costs) and stop; then it shows them all at once. Each display
// refresh (an X11 monitor, a Wayland output) has its own frames: at every refresh of it, the
// pictures on it draw the drawing time of that refresh and are shown. The frames run on a few
// threads, at most one per core, each taking the next picture due until none is left. Input is the
// platform's: it is handled between frames, and whatever ends the program does so at once, also
// while pictures draw.
//
// Where each concern lives: the clock is one of the saver's own rules (src/shell/), with the
// layout of monitors into pictures, the pointer rule, the pacer and the damage bands, none of which
// knows a platform. Below it are the engine and its scenes (src/engine/, src/scenes/) and the
// surface each picture draws on (src/shell/surface/); above it X11 and Wayland
// (src/shell/x11/, src/shell/wayland/), which place the pictures, show what they drew and handle
// input between frames, and above those the programs (src/app/).
#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/host.hpp"
#include "engine/saver_state.hpp"
#include "shell/depth_maps.hpp"
#include "shell/pacer.hpp"
#include "shell/surface/framebuffer_surface.hpp"

namespace stereo {

// Where a picture lies: on which output (an X screen, a Wayland output, a host's window) and
// where on it, in that output's pixels; and its pixel scale: it is drawn at the rectangle's size
// divided by `scale` (rounded down), each of its pixels shown as a scale x scale block.
struct PicturePlace {
  int output = 0;
  PixelRect rect;
  int scale = 1;
  bool operator==(const PicturePlace& o) const {
    return output == o.output && rect.x0 == o.rect.x0 && rect.y0 == o.rect.y0 &&
           rect.x1 == o.rect.x1 && rect.y1 == o.rect.y1 && scale == o.scale;
  }
  // The size the picture is drawn at.
  int drawnWidth() const { return (rect.x1 - rect.x0) / scale; }
  int drawnHeight() const { return (rect.y1 - rect.y0) / scale; }
};

// What every picture of a clock shares: the scenes asked for and how seeds are chosen.
struct PictureOptions {
  // Tick k of a picture draws element k, the list starting over after its last; empty: every
  // scene, as drawn.
  std::vector<int> scenes;
  // 0: each tick is seeded from the clock. Otherwise tick k of picture p is seeded with
  // fixedSeed + kSeedStride * p + k - 1, as the renderer seeds tick k from --seed (a way for
  // tests to compare a picture with the renderer's).
  std::uint32_t fixedSeed = 0;
  static constexpr std::uint32_t kSeedStride = 1000;
  // Set: tick k of every picture draws the source's map for k instead of a scene, while it has
  // one.
  std::shared_ptr<DepthMapSource> depthMaps;
};

class FrameClock;

// One picture: a saver's whole engine on a stack of its own, which stops at every frame boundary
// and between ticks and goes on from there the next time the clock runs it (on whichever of its
// threads).
class Picture final : public Host {
 public:
  static constexpr double kTwipsPerPixel = 15.0;

  Picture(FrameClock& clock, std::uint64_t id, const PicturePlace& place, std::uint32_t seedBase,
          std::int64_t now);
  ~Picture() override;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Never the same for two pictures of one clock.
  std::uint64_t id() const { return id_; }
  const PicturePlace& place() const { return place_; }
  int scale() const { return place_.scale; }
  // Only while the picture is stopped, which is whenever the clock's Screen is called.
  FramebufferSurface& surface() { return surface_; }
  ScaleMode unit() const { return surface_.scaleMode(); }
  // In the middle of a tick, and how many ticks it has begun (both while stopped).
  bool drawing() const { return inTick_; }
  long ticks() const { return ticks_; }

  // The drawing time the picture's next frame may charge (set by the clock while it is stopped).
  void setFrameCharge(std::uint64_t charge) { frameCharge_ = charge; }

  // Host, called while the picture runs.
  void yieldEvents() override { surface_.charge(kYieldCost); }
  void rearmTimer(int milliseconds) override;
  std::uint32_t randomSeed() override;

 private:
  friend class FrameClock;
  struct Cancelled {};

  // The clock's side, with the picture stopped.
  bool due(std::int64_t now) const { return !finished_ && (inTick_ || nextTick_ - now <= 0); }
  std::int64_t nextTick() const { return nextTick_; }
  // Runs the picture on the calling thread until it stops: at its next frame boundary or at the
  // end of its tick.
  void run();
  // What ended the picture's ticks with an exception (it runs no more), or null.
  const std::exception_ptr& failure() const { return failure_; }

  // The picture's side, on its own stack.
  static void entry(unsigned high, unsigned low);
  void tickLoop();
  static void onFrameBoundary(void* self) { static_cast<Picture*>(self)->frameBoundary(); }
  void frameBoundary();
  // Back to the thread that ran it, until it runs again; throws Cancelled when it is to end
  // instead.
  void stop();

  FrameClock& clock_;
  std::uint64_t id_;
  PicturePlace place_;
  FramebufferSurface surface_;
  std::unique_ptr<SaverState> state_;
  std::uint32_t nextSeed_;
  bool fixedSeeds_;
  long ticks_ = 0;

  // The drawing time of the frame to come, and the charge at which the frame under way ends.
  std::uint64_t frameCharge_ = kFrameTime;
  std::uint64_t frameEnd_ = 0;

  // Written by the picture while it runs, read by the clock while it is stopped.
  std::int64_t nextTick_;
  bool inTick_ = false;

  // Its stack and where it stands on it.
  struct Fiber;
  std::unique_ptr<Fiber> fiber_;
  bool started_ = false, finished_ = false, cancelled_ = false;
  std::exception_ptr failure_;
};

class FrameClock {
 public:
  // No time at all.
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // The platform: where pictures are shown and where input comes from.
  class Screen {
   public:
    virtual ~Screen() = default;
    // Monotonic nanoseconds; called from picture threads too.
    virtual std::int64_t now() const = 0;
    // Picture k has changed: its changes go into the output (the picture is stopped; take them
    // with its surface's takeDirtyRuns).
    virtual void show(std::size_t k, Picture& picture) = 0;
    // What was shown since the last call goes to the screen.
    virtual void flush() = 0;
    // Handles input until `until` or, when wakeFd >= 0, until it is readable. While
    // picturesRunning, only what ends the program is acted on (the rest waits for between()).
    // False ends run().
    virtual bool wait(std::int64_t until, int wakeFd, bool picturesRunning) = 0;
    // Every picture is stopped: input that waited is handled, and the layout may change
    // (setLayout).
    virtual void between() = 0;
    // Some picture is about to begin a tick (called just before between()): what the front end
    // looks at now and then, it can look at now, instead of waking while a picture stands.
    virtual void ticksDue() {}

    // The display refresh a picture's frames follow: pictures given the same number are shown at
    // the same refreshes (one number for every picture: all in step).
    virtual int refreshOf(const PicturePlace& /*place*/) const { return 0; }
    // The period of a refresh, in ns: the drawing time a frame gets for each.
    virtual std::int64_t refreshPeriod(int /*refresh*/) const { return std::int64_t(kFrameTime); }
    // Asks to be told of the next refresh, by a call of FrameClock::refreshed from within wait
    // (which then returns). False: the screen cannot tell, and the clock counts the refreshes at
    // refreshPeriod itself.
    virtual bool awaitRefresh(int /*refresh*/) { return false; }
  };

  // The threads that run frames: at most the cores this process may run on, and no more than
  // the pictures of a frame.
  static int maxThreads();

  // Throws std::system_error where it cannot have its eventfd (too many open files).
  FrameClock(Screen& screen, PictureOptions options);
  ~FrameClock();
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  // The pictures to show, in order. A picture whose place is unchanged goes on; any other starts
  // afresh (its old one ends where it stands), its first tick 10 ms from now. Call from between()
  // or before run().
  void setLayout(const std::vector<PicturePlace>& places);

  std::size_t size() const { return pictures_.size(); }
  Picture& picture(std::size_t k) { return *pictures_[k]; }
  // The picture that holds the point (x, y) of an output, or -1.
  int pictureAt(int output, int x, int y) const;

  // Frames and ticks until Screen::wait returns false. What a picture's tick throws (it cannot
  // have memory, say) comes out of here, once the frame it came in has stopped.
  void run();

  // From Screen::wait: `count` refreshes of a refresh asked for (awaitRefresh) have come since
  // the one before.
  void refreshed(int refresh, std::uint64_t count);

 private:
  friend class Picture;
  class Workers;
  // From a worker: a picture it ran has stopped.
  void stopped();
  const PictureOptions& options() const { return options_; }
  Screen& screen() { return screen_; }

  Screen& screen_;
  PictureOptions options_;
  // Before the pictures: they are gone before the threads that run them.
  std::unique_ptr<Workers> workers_;
  std::vector<std::unique_ptr<Picture>> pictures_;
  std::uint32_t created_ = 0;  // pictures made so far, for their seed bases

  // Pictures still running in this frame; the eventfd tells the waiting clock when one stops.
  std::mutex mutex_;
  int running_ = 0;
  int wakeFd_ = -1;
  // The refreshes the pictures follow, in the order they first come in the layout; per picture
  // the index of its own.
  struct Refresh {
    int id = 0;
    std::int64_t period = 0;
    bool drawing = false;      // some picture on it was drawing at the last frame
    bool drawingNow = false;   // some picture on it is drawing now
    bool told = false;         // the screen tells of its refreshes; otherwise `timer` counts them
    bool asked = false;        // told of the next one, not yet come
    std::int64_t askedAt = 0;  // when
    RefreshTimer timer;
    std::uint64_t came = 0;  // refreshes since its last frame
  };
  std::vector<Refresh> refreshes_;
  std::vector<std::size_t> refreshIndex_;
  Refresh* findRefresh(int id);
};

}  // namespace stereo
