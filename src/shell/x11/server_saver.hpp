// Keeps the X server's own screen saver from hiding the saver's window, while the monitor still
// goes to standby, suspend and off at the user's DPMS times: the Xlib side of the guard.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdint>

#include "shell/server_saver.hpp"

namespace stereo {

// Where the server can (MIT-SCREEN-SAVER 1.1, every X.Org server since 2006), its saver is
// suspended for as long as the connection lasts: the server ends the suspension itself when the
// connection goes, also when the saver is killed, and no setting of the user's is touched. The
// user's idle time keeps counting on the server, so that idle detectors see no false activity.
// The suspension also stops the server's DPMS countdown, so the guard brings the monitor to each
// power level at the user's time itself; the server wakes it on input as always. A server that
// cannot suspend its saver is reset shortly before its timeout instead.
//
// Requests that fail in a race with the user (DPMS turned off between reading and forcing) come
// to the display's error handler as BadMatch.
class X11ServerSaver {
 public:
  // Call with the saver's window shown: suspends the server's saver, reads what the server
  // reports and asks for what is due (a reset when the server's saver hides the screen now).
  explicit X11ServerSaver(Display* display);
  // Ends the suspension; the display must still be open. A connection that closes ends it too.
  ~X11ServerSaver();
  X11ServerSaver(const X11ServerSaver&) = delete;
  X11ServerSaver& operator=(const X11ServerSaver&) = delete;

  // When due() is to be called next, in CLOCK_MONOTONIC nanoseconds; ServerSaverPlan::kNever
  // when nothing can fall due. Between two due times nothing is sent to the server.
  std::int64_t nextDue() const { return plan_.nextDue(); }
  // The first of those that cannot wait for a later call (see ServerSaverPlan::nextDeadline).
  std::int64_t nextDeadline() const { return plan_.nextDeadline(); }
  // At nextDue() or later: reads the server's report (a few round trips) and acts on it.
  void due();

 private:
  // What the server reports, and in `at` the time of its answer: the requests the caller left
  // queued (a frame's pictures) can delay it by tens of milliseconds, which would otherwise
  // count as idle time.
  ServerSaverReport read(std::int64_t& at);
  void send(const ServerSaverActions& actions);

  Display* display_;
  bool saverExtension_ = false;
  bool suspended_ = false;
  bool dpmsExtension_ = false;
  XScreenSaverInfo* info_ = nullptr;
  ServerSaverPlan plan_;
};

}  // namespace stereo
