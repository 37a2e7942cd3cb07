// The module's window: one that a host such as XScreenSaver hands over (or the root window, or a
// window of its own for trying it out), the saver's ticks and pacer drawing into it, sized to it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/module_options.hpp"
#include "engine/host.hpp"
#include "engine/saver_state.hpp"
#include "shell/core_pacer.hpp"
#include "shell/fps_overlay.hpp"
#include "shell/framebuffer_surface.hpp"

namespace stereo {

class ModuleWindow final : public Host {
 public:
  // The same 96 dots per inch as the saver window.
  static constexpr double kTwipsPerPixel = 15.0;

  // Adopts or opens the window and shows it black. Ends the program with status 1 (one line on
  // stderr) when there is no display or no such window.
  explicit ModuleWindow(const ModuleOptions& options);

  // Ticks until SIGTERM, the window's end, or a close in the trial window. Never returns.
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
  static void onFrameBoundary(void* self) { static_cast<ModuleWindow*>(self)->frameBoundary(); }
  void adopt(std::uint32_t id);
  void frameBoundary();
  void present();
  void handlePendingEvents();
  void handle(const SDL_Event& event);
  void waitHandlingEvents(std::int64_t until);
  void waitForInput(std::int64_t until);
  void runTickNow();
  void fitSurfaceToWindow();

  ModuleTarget target_;
  std::uint32_t windowId_ = 0;  // the X window drawn into, when it is not the module's own
  SDL_Window* window_ = nullptr;
  std::unique_ptr<FramebufferSurface> surface_;
  std::unique_ptr<SaverState> state_;
  FramePacer pacer_;
  std::optional<FpsOverlay> fps_;
  std::int64_t nextTick_ = 0;      // the next tick's expiry, monotonic nanoseconds
  std::vector<SDL_Rect> updates_;  // one per row of changed blocks, reused frame after frame
  bool inYield_ = false;
  bool eventsDue_ = false;
  bool resized_ = false;  // the window changed size since the last tick began
  bool repaint_ = false;  // the window's pixels are lost: show the whole picture again
};

}  // namespace stereo
