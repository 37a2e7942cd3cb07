// The connection to the X server that the saver's and the module's windows share: opening it,
// errors that races with the server cause, losing it, and what kind of server it is.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

namespace stereo {

class X11Connection {
 public:
  // How long a server may take to answer, from the connection until setUp().
  static constexpr int kSetupSeconds = 5;

  // Opens the display DISPLAY names; null when there is none, or when DISPLAY names a screen the
  // server does not have, with the reason in one line. From then on, losing the connection (the
  // server gone, or the client killed with xkill) ends the program with status 1 and one line on
  // stderr that begins with `program`. A server that has not answered within kSetupSeconds (one
  // that takes the connection and says nothing, or only part of its greeting) ends it with
  // status 1 and the line failureLine(reason), until setUp() is called.
  static std::unique_ptr<X11Connection> open(
      const char* program, std::string& reason,
      const std::function<std::string(const std::string&)>& failureLine);
  // The program's windows are up, the server has answered all it was asked: no deadline from now
  // on.
  void setUp();
  // Why the last open() failed in the server's own words, as it sent them (not made printable),
  // or empty when no server refused.
  static const std::string& refusal() { return refusal_; }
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

  // A top-level window of ours: a desktop's close request and ping are asked for, its process id
  // told.
  void takeProtocols(Window window);
  // A close request for one of those windows.
  bool isCloseRequest(const XEvent& event) const;
  // Answers a desktop's ping (so that it knows we are alive); true when the event was one.
  bool answeredPing(const XEvent& event);

  // From now on an error about this window saying it is gone (a request that crossed its
  // destruction) ends the program with status 0, as the window's DestroyNotify would.
  static void endWhenGone(XID window) { watched_ = window; }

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
  bool xwaylandOutputs() const;
  static int onError(Display* display, XErrorEvent* error);

  Display* display_;
  Atom protocols_[2];  // WM_DELETE_WINDOW, _NET_WM_PING
  bool xwayland_ = false;
  bool sharedMemory_ = false;
  // Errors counted since the start: requests that lose a race with the server (a window that
  // went away as the program ended) are no reason to die, as the X library would by default.
  static inline int errors_ = 0;
  static inline XID watched_ = 0;
  static inline std::string refusal_;
};

}  // namespace stereo
