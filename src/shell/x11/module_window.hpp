// The module's window: one that a host such as XScreenSaver hands over (or the root window, or a
// window of its own for trying it out), cut into one picture per monitor it covers, the pictures
// drawn on the saver's frame clock.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

#include "shell/fps_overlay.hpp"
#include "shell/layout.hpp"
#include "shell/module_options.hpp"
#include "shell/x11/screen.hpp"

namespace stereo::x11 {

class ModuleWindow final : public X11Screen {
 public:
  // Adopts or opens the window and shows it black. Ends the program with status 1 (one line on
  // stderr) when there is no such window.
  ModuleWindow(X11Connection& connection, const ModuleOptions& options,
               const PictureOptions& pictures);

  // xsecurelock's reset (SIGUSR1 once its password prompt has closed): the pictures start afresh
  // in the same window. A module that ended instead would be started anew, but xsecurelock's
  // saver_multiplex looks for its saver's end only before it next waits for X events: one that
  // ends just then is left unreaped and nothing is drawn until an X event comes.
  // listenForResets() sets this up before the signal is taken (false: it could not, and the
  // module should end on the signal instead); reset() is safe in a signal handler, and a reset
  // asked before the window runs is done once it does.
  static bool listenForResets();
  static void reset();

 private:
  void handle(XEvent& event, bool picturesRunning) override;
  void betweenFrames() override;
  std::int64_t nextTimer() const override;
  void timer(std::int64_t now) override;
  void afterShow(std::size_t k, bool changed) override;
  void ownFdReadable() override;

  // The pictures for the window's size and the monitors it covers.
  void layOut();
  // The frame-rate corner drawn again over the picture beneath it.
  void drawFps();
  // In XScreenSaver's window while it blanks the screen: the module follows the daemon's word
  // that the screen is blanked, and ends on its own shortly after it is not.
  void followSaverStatus();
  bool saverBlanks() const;
  [[noreturn]] void endModule();

  ModuleTarget target_;
  Window window_ = None;
  LayoutOptions layout_;
  int width_ = 0, height_ = 0;
  bool layoutChanged_ = false;
  bool freshPictures_ = false;  // a reset asked for, done between frames
  std::optional<FpsOverlay> fps_;
  // Where the daemon says whether the screen is blanked (None: not followed), and when the
  // module ends because it is not.
  Window statusRoot_ = None;
  Atom statusAtom_ = None;
  std::int64_t endAt_ = FrameClock::kNever;
};

}  // namespace stereo::x11
