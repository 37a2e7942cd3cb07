// The module's window: one that a host such as XScreenSaver hands over (or the root window, or a
// window of its own for trying it out), the saver's paced ticks drawing into it, sized to it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "app/module_options.hpp"
#include "shell/fps_overlay.hpp"
#include "shell/paced_window.hpp"

namespace stereo {

class ModuleWindow final : public PacedWindow {
 public:
  // Adopts or opens the window and shows it black. Ends the program with status 1 (one line on
  // stderr) when there is no display or no such window.
  explicit ModuleWindow(const ModuleOptions& options);

  // run() ticks until SIGTERM, the window's end, or a close in the trial window.

 private:
  void adopt(std::uint32_t id);
  void present() override;
  void handle(const SDL_Event& event) override;
  // The window destroyed, and in the trial window its close, q and Escape (SIGTERM ends the
  // module from its signal handler).
  bool endsProgram(const SDL_Event& event) const override;
  // Before a tick: the surface fitted to the window.
  void beforeTick() override { fitSurfaceToWindow(); }
  // The fps overlay's next update, when there is one.
  std::int64_t nextRefresh() const override { return fps_ ? fps_->nextUpdate() : kNever; }
  void fitSurfaceToWindow();

  ModuleTarget target_;
  std::uint32_t windowId_ = 0;  // the X window drawn into, when it is not the module's own
  SDL_Window* window_ = nullptr;
  std::optional<FpsOverlay> fps_;
  bool repaint_ = false;  // the window's pixels are lost: show the whole picture again
};

}  // namespace stereo
