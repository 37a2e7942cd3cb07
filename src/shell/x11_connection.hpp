// The connection to the X server that the saver's and the module's windows share: opening it,
// errors that races with the server cause, losing it, and what kind of server it is.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace stereo {

class X11Connection {
 public:
  // Opens the display DISPLAY names; null when there is none. From then on, losing the
  // connection (the server gone, or the client killed with xkill) ends the program with status 1
  // and one line on stderr that begins with `program`.
  static std::unique_ptr<X11Connection> open(const char* program);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  int fd() const { return ConnectionNumber(display_); }
  // Xwayland: an X server inside a Wayland session, where override-redirect windows never get
  // the keyboard.
  bool xwayland() const { return xwayland_; }
  // The MIT-SHM extension is there (it may still refuse to attach: a display on another host).
  bool sharedMemory() const { return sharedMemory_; }

  // Runs `request` with errors caught instead of ignored; true when the server raised none.
  template <typename Request>
  bool checked(Request&& request) {
    XSync(display_, False);
    const int before = errors_;
    request();
    XSync(display_, False);
    return errors_ == before;
  }

 private:
  explicit X11Connection(Display* display);
  static int onError(Display* display, XErrorEvent* error);

  Display* display_;
  bool xwayland_ = false;
  bool sharedMemory_ = false;
  // Errors counted since the start: requests that lose a race with the server (a window that
  // went away as the program ended) are no reason to die, as the X library would by default.
  static inline int errors_ = 0;
};

}  // namespace stereo
