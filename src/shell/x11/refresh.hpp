// The refreshes of the monitors pictures are shown on: the server's word of each vblank (the
// Present extension) where it has it at the monitor's own rate, else the rate of the monitor's
// RandR mode, counted by the frame clock.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shell/frame_clock.hpp"

namespace stereo {

// The refresh period of the RandR mode shown at the point (x, y) of a screen's root, in ns, or 0
// where nothing there states one.
std::int64_t modePeriodAt(Display* display, int screen, int x, int y);

class X11Refreshes {
 public:
  // A monitor's refresh: the window its pictures are shown in (their output) and the monitor's
  // rectangle in it, with the period of its mode (0: unknown).
  struct Monitor {
    int output = 0;
    Window window = None;
    PixelRect rect;
    std::int64_t modePeriod = 0;
  };

  explicit X11Refreshes(Display* display);
  ~X11Refreshes();
  X11Refreshes(const X11Refreshes&) = delete;
  X11Refreshes& operator=(const X11Refreshes&) = delete;

  // The monitors now, each a refresh numbered by its index; what was asked of the old ones is
  // forgotten.
  void set(const std::vector<Monitor>& monitors);
  // The refresh whose monitor holds the middle of a picture, or -1.
  int refreshOf(const PicturePlace& place) const;
  // Its period (a mode's, or 60 Hz where none is known).
  std::int64_t period(int refresh) const;
  // Asks the server to tell of the monitor's next vblank; false where it cannot, or where what
  // it tells is not at the mode's rate (a server whose Present counts a stand-in 60 Hz, as Xvfb's
  // and the dummy driver's do, for a monitor of 144).
  bool await(int refresh);
  // Hands on what the server has told since the last call: told(refresh, vblanks since the one
  // before). Call before every wait on the connection (the word comes in with other replies).
  void take(const std::function<void(int, std::uint64_t)>& told);

 private:
  struct Watch;
  void drop();

  Display* display_;
  bool present_ = false;
  std::vector<Monitor> monitors_;
  std::vector<std::unique_ptr<Watch>> watches_;
};

}  // namespace stereo
