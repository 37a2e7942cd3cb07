// What the saver's and the module's X windows share: pictures on a frame clock shown in X
// windows, one image per picture, and the wait for events between frames. The window itself (who
// makes it, which events end the program, how the pictures are laid out) is the front end's.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shell/frame_clock.hpp"
#include "shell/x11/connection.hpp"
#include "shell/x11/image.hpp"
#include "shell/x11/refresh.hpp"

namespace stereo {

class X11Screen : public FrameClock::Screen {
 public:
  // Frames and ticks for ever; the program ends from an event handler.
  [[noreturn]] void run();

 protected:
  // A window pictures are shown in: a PicturePlace's output is its index in outputs_.
  struct Output {
    Window window = None;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    // Made black by the server as it is shown: pictures laid out before its first frame need not
    // be made black again.
    bool black = false;
  };

  X11Screen(X11Connection& connection, PictureOptions options);
  ~X11Screen() override;

  // One X event. While picturesRunning, only what ends the program may be acted on; anything
  // else that needs the pictures stopped waits (keep it for between()).
  virtual void handle(XEvent& event, bool picturesRunning) = 0;
  // Every picture stopped: what waited is handled, and the layout may change. Runs at the next
  // frame, or at once (between frames) after a call of callBetween().
  virtual void betweenFrames() {}
  void callBetween() { betweenWanted_ = true; }
  // When the front end wants a call of timer() although no frame is due (monotonic ns).
  virtual std::int64_t nextTimer() const { return FrameClock::kNever; }
  virtual void timer(std::int64_t /*now*/) {}
  // A descriptor of the front end's own that the waits watch too (-1: none), and what is done
  // when it is readable (it reads what is there).
  int ownFd_ = -1;
  virtual void ownFdReadable() {}
  // Picture k's changes are in its image (changed: there were some); what the front end draws
  // over the picture goes in now.
  virtual void afterShow(std::size_t /*k*/, bool /*changed*/) {}

  // Adds a window to show pictures in; returns its output number. `black`: a window of ours with
  // a black background, not yet shown.
  int addOutput(Window window, bool black);
  // The pictures now, and the monitors whose refreshes they are shown at; each new one is shown
  // black at once.
  void setLayout(const std::vector<PicturePlace>& places,
                 const std::vector<X11Refreshes::Monitor>& monitors);
  // What the images hold of the rectangle r of an output's window (in its coordinates) put into
  // it now, also while pictures stand or draw: after an exposure the next frame may be seconds
  // away.
  void repaint(int output, const PixelRect& r);
  // The image of picture k (for what the front end draws over a picture, such as the module's
  // frame rate).
  X11Image& imageOf(std::size_t k);
  // Puts a rectangle of picture k's image into its window now, outside the frames.
  void putNow(std::size_t k, const PixelRect& r);

  X11Connection& connection_;
  Display* display_;
  std::vector<Output> outputs_;
  FrameClock clock_;

 private:
  // FrameClock::Screen
  std::int64_t now() const final;
  void show(std::size_t k, Picture& picture) final;
  void flush() final;
  bool wait(std::int64_t until, int wakeFd, bool picturesRunning) final;
  void between() final;
  int refreshOf(const PicturePlace& place) const final;
  std::int64_t refreshPeriod(int refresh) const final;
  bool awaitRefresh(int refresh) final;

  struct Shown {
    std::unique_ptr<X11Image> image;
    std::vector<PixelRect> damage;  // one rectangle per row of changed blocks
    bool fresh = true;              // its part of the window is still to be made black
    bool drawn = false;             // its image holds more than black
  };
  Shown& shownOf(Picture& picture);
  std::unordered_map<std::uint64_t, Shown> shown_;  // by picture id
  bool betweenWanted_ = false;
  X11Refreshes refreshes_;
  bool refreshCame_ = false;
};

}  // namespace stereo
