// What the SDL front ends share: the engine's Host over a software surface, Timer1 and the pacer
// that shows the surface while scenes draw, and the loop that waits for Timer1 or events and runs
// the ticks. A front end supplies the window: how the surface is shown, what an event does, and
// what happens before each tick.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/host.hpp"
#include "engine/saver_state.hpp"
#include "shell/core_pacer.hpp"
#include "shell/framebuffer_surface.hpp"

namespace stereo {

class PacedWindow : public Host {
 public:
  // Twips per pixel: SDL's DPI report is not to be trusted (it fails outright under Xvfb), so the
  // saver takes the usual 96 dots per inch.
  static constexpr double kTwipsPerPixel = 15.0;

  // The event loop: Timer1's ticks and events, until an exit rule ends the program. Never
  // returns.
  [[noreturn]] void run();

  // Host: yielding is a charge to the pacer; the frame boundary does the real work.
  void yieldEvents() final {
    inYield_ = true;
    surface_->charge(kYieldCost);
    inYield_ = false;
    if (eventsDue_) {
      eventsDue_ = false;
      handlePendingEvents();
    }
  }
  void rearmTimer(int milliseconds) final;
  std::uint32_t randomSeed() final;

 protected:
  // No time at all: what nextRefresh gives when nothing but the ticks shows the surface.
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // `scenes`: what the ticks draw in turn, starting over after the last; empty: the drawn
  // numbers, every scene.
  explicit PacedWindow(std::vector<int> scenes = {});
  ~PacedWindow() override;

  // Shows what changed on the surface (or all of it, when the front end's buffer is new).
  virtual void present() = 0;
  // One event, as the front end's exit rules and window have it.
  virtual void handle(const SDL_Event& event) = 0;
  // Whether an exit rule ends the program on this event. Such an event is handled at the next
  // frame boundary, also inside a long stretch of drawing without a yield (up to a second in
  // some scenes), where other input waits for the next yield: ending disturbs no scene.
  virtual bool endsProgram(const SDL_Event& event) const = 0;
  // Between ticks, before the next one starts: the surface fitted to the window.
  virtual void beforeTick() = 0;
  // When the surface is to be shown again although no tick is due (monotonic nanoseconds).
  virtual std::int64_t nextRefresh() const { return kNever; }

  // A surface of w by h pixels in place of the one there is, keeping the unit and pen the last
  // tick left. False, with nothing changed, when the surface has that size already.
  bool resizeSurface(int w, int h);
  // Once the first surface is shown: the pacer starts, and Timer1 with its first period.
  void startTicking();
  // The next tick comes at once, from the loop (not while a tick runs).
  void tickSoon() { tickSoon_ = true; }
  void handlePendingEvents();

  std::unique_ptr<FramebufferSurface> surface_;
  std::unique_ptr<SaverState> state_;
  std::vector<SDL_Rect> updates_;  // one per row of changed blocks, reused frame after frame

 private:
  static void onFrameBoundary(void* self) { static_cast<PacedWindow*>(self)->frameBoundary(); }
  // SDL calls it for every event as it joins the queue: the first one that ends the program is
  // kept, so that a frame boundary sees it without looking through the queue.
  static int watchEvent(void* self, SDL_Event* event);
  void frameBoundary();
  void waitHandlingEvents(std::int64_t until);
  void waitForInput(std::int64_t until);
  // Handles the first event that ends the program, if one has been queued; leaves the queue as it
  // is.
  void handleEndingEvents();
  void runTickNow();

  std::vector<int> scenes_;
  std::size_t nextScene_ = 0;  // the element of scenes_ the next tick draws
  FramePacer pacer_;
  std::int64_t nextTick_ = 0;  // Timer1's next expiry, monotonic nanoseconds
  bool inYield_ = false;
  bool eventsDue_ = false;
  bool tickSoon_ = false;
  // The first ending event seen by watchEvent, with its own copy of an X event (SDL's copy lives
  // only as long as the queue entry). Written once, under SDL's lock for its event watchers, also
  // by the thread that turns signals into close requests; read after ending_ is seen set.
  SDL_Event endingEvent_{};
  std::unique_ptr<SDL_SysWMmsg> endingMessage_;  // made with the watch: none made in it
  std::atomic<bool> ending_{false};
  bool watching_ = false;
};

}  // namespace stereo
