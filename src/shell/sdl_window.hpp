// Form1: the saver's full-screen SDL window, its exit rules, Timer1 and the pacer that shows the
// surface while scenes draw.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/host.hpp"
#include "engine/saver_state.hpp"
#include "shell/core_pacer.hpp"
#include "shell/framebuffer_surface.hpp"
#include "shell/sdl_common.hpp"
#include "shell/single_instance.hpp"

namespace stereo {

class Form1 final : public Host {
 public:
  // Twips per pixel: SDL's DPI report is not to be trusted (it fails outright under Xvfb), so the
  // saver takes the usual 96 dots per inch.
  static constexpr double kTwipsPerPixel = 15.0;

  // Load: the window, black and full screen, cursor hidden. Ends the program with status 1 (one
  // line on stderr) when there is no real display. The claim of the one-copy check is kept
  // clear of the connections later copies leave behind.
  explicit Form1(const SingleInstance& instance);

  // The event loop: Timer1's ticks and input, until an exit rule ends the program. Never returns.
  [[noreturn]] void run();

  // Host: yielding is a charge to the pacer; the frame boundary does the real work.
  void yieldEvents() override {
    inYield_ = true;
    surface_->charge(kYieldCost);
    inYield_ = false;
    if (eventsDue_) {
      eventsDue_ = false;
      handlePendingEvents();
    }
  }
  void rearmTimer(int milliseconds) override;
  std::uint32_t randomSeed() override;

 private:
  static void onFrameBoundary(void* self) { static_cast<Form1*>(self)->frameBoundary(); }
  void frameBoundary();
  void present();
  // The whole screen now, every monitor of it.
  SDL_Rect screenRect() const;
  // Moves and sizes the window over the screen when the screen has changed size.
  void followScreen();
  // Between ticks: a surface of the window's size, keeping the unit and pen the last tick left.
  void fitSurface();
  void handlePendingEvents();
  void handle(const SDL_Event& event);
  // Every exit rule ends here: cursor back, program ended at once with status 0.
  [[noreturn]] void endProgram();
  void waitHandlingEvents(std::int64_t until);
  void waitForInput(std::int64_t until);
  void runTickNow();

  const SingleInstance& instance_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<FramebufferSurface> surface_;
  std::unique_ptr<SaverState> state_;
  FramePacer pacer_;
  std::int64_t nextTick_ = 0;      // Timer1's next expiry, monotonic nanoseconds
  std::vector<SDL_Rect> updates_;  // one per row of changed blocks, reused frame after frame
  bool inYield_ = false;
  bool eventsDue_ = false;
  SDL_Rect windowRect_{0, 0, 0, 0};  // where the window was last put: the screen at that time
  bool repaintAll_ = false;          // the window's buffer is new: show the whole surface
};

}  // namespace stereo
