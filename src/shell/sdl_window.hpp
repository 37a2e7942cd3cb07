// Form1: the saver's full-screen SDL window and its exit rules, over the shared paced tick loop.
#pragma once

#include <SDL.h>

#include <vector>
#include <memory>

#include "shell/paced_window.hpp"
#include "shell/sdl_common.hpp"

namespace stereo {

class X11ServerSaver;

class Form1 final : public PacedWindow {
 public:
  // Load: the window, black and full screen, cursor hidden. Ends the program with status 1 (one
  // line on stderr) when there is no real display. `scenes` as PacedWindow takes them.
  explicit Form1(std::vector<int> scenes);
  ~Form1() override;

 private:
  void present() override;
  void handle(const SDL_Event& event) override;
  // KeyDown, Click and QueryUnload.
  bool endsProgram(const SDL_Event& event) const override;
  // Before a tick: the screen followed, the surface fitted to it.
  void beforeTick() override;
  // The server saver guard falls due: the loop calls present() then.
  std::int64_t nextRefresh() const override;
  // The whole screen now, every monitor of it.
  SDL_Rect screenRect() const;
  // Moves and sizes the window over the screen when the screen has changed size.
  void followScreen();
  // Between ticks: a surface of the window's size, keeping the unit and pen the last tick left.
  void fitSurface();
  // Every exit rule ends here: cursor back, program ended at once with status 0.
  [[noreturn]] void endProgram();

  SDL_Window* window_ = nullptr;
  SDL_Rect windowRect_{0, 0, 0, 0};  // where the window was last put: the screen at that time
  bool repaintAll_ = false;          // the window's buffer is new: show the whole surface
  bool keysFromServer_ = false;      // under X: every key press is seen as the server's KeyPress
  // Under X: the server's own saver held off, the monitor's power saving kept to the user's times.
  std::unique_ptr<X11ServerSaver> serverSaver_;
};

}  // namespace stereo
