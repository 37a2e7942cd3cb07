// Form1 on X11: every X screen covered by a black window of its own, the cursor hidden, one
// picture per monitor (or several, for a period a viewer can fuse), and the exit rules.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/saver_state.hpp"
#include "shell/layout.hpp"
#include "shell/x11/screen.hpp"
#include "shell/x11/server_saver.hpp"

namespace stereo::x11 {

struct Form1Options {
  PictureOptions pictures;
  LayoutOptions layout;
};

class Form1 final : public X11Screen {
 public:
  // Load: the windows, black and full screen, cursor hidden, the first tick 10 ms away.
  Form1(X11Connection& connection, const Form1Options& options);

 private:
  // A window of ours: an X screen's, or under Xwayland a monitor's (there a window that the
  // compositor manages as full screen is the one that gets the keyboard).
  struct Cover {
    int screen = 0;
    int x = 0, y = 0, width = 0, height = 0;  // in its screen's root
    int output = 0;
  };
  struct Motion {
    int screen, x, y;
  };
  // A Motion that is no report: the screen changed, and the last position is forgotten.
  static constexpr int kScreenChanged = -1;

  void handle(XEvent& event, bool picturesRunning) override;
  void betweenFrames() override;
  std::int64_t nextTimer() const override;
  void timer(std::int64_t now) override;
  void ticksDue() override;
  // Reads the monitors again; a change lays the pictures out afresh at the next between().
  void checkMonitors();

  // The windows and pictures for the monitors as they are now.
  void layOut();
  Window makeWindow(int screen, int x, int y, int width, int height);
  void grabInput();
  // Under Xwayland: asks the compositor to make the window full screen (EWMH).
  void askFullScreen(Window w);
  // The pointer reports kept while pictures drew, in order; with every picture stopped.
  void handleWaiting();
  // MouseMove: a report at (x, y) of a screen's root, or kScreenChanged.
  void mouseMove(const Motion& m);
  // Every exit rule ends here: the program ends at once with status 0; the server puts the
  // cursor back with our windows gone.
  [[noreturn]] void endProgram();

  LayoutOptions layoutOptions_;
  std::vector<Cover> covers_;
  std::vector<std::vector<Monitor>> monitors_;  // per screen, as the layout last read them
  std::int64_t nextMonitorCheck_ = FrameClock::kNever;
  std::vector<int> randrBases_;  // per screen, -1 without RandR
  bool managed_ = false;         // under Xwayland
  Cursor blank_ = None;
  PointerState pointer_;
  std::vector<Motion> waiting_;  // pointer reports that came while pictures were drawing
  bool layoutChanged_ = false;
  // A keyboard or pointer grab that failed is tried again every few milliseconds for a while
  // (someone else, such as the launcher, may hold one for a moment): when next (kNever once both
  // are held or the time is up) and until when, monotonic ns.
  std::int64_t grabRetry_ = FrameClock::kNever, grabDeadline_ = 0;
  bool keyboardGrabbed_ = false, pointerGrabbed_ = false;
  // The server's own screen saver kept from hiding ours, DPMS kept as the user set it.
  std::unique_ptr<X11ServerSaver> serverSaver_;
};

}  // namespace stereo::x11
