// The server saver guard over Xlib, the MIT-SCREEN-SAVER and DPMS extensions.
#include "shell/x11/server_saver.hpp"

#include "shell/clock.hpp"

#include <X11/extensions/dpms.h>

#include <ctime>

namespace stereo {

namespace {

// Turns what the server says about its saver and DPMS into a report, passes that to plan_ with the
// time of the answer, and sends the actions the plan returns. The constructor and due() both take
// this path through read() and send(). The constructor must first settle which extensions there
// are, because read() goes by those flags.
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kMillisecond = 1'000'000;

}  // namespace

X11ServerSaver::X11ServerSaver(Display* display) : display_(display) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (XScreenSaverQueryExtension(display_, &eventBase, &errorBase) &&
      XScreenSaverQueryVersion(display_, &major, &minor)) {
    saverExtension_ = true;
    info_ = XScreenSaverAllocInfo();
    // Before anything is read: a timeout that runs out in between cannot hide the window.
    if (major > 1 || (major == 1 && minor >= 1)) {
      XScreenSaverSuspend(display_, True);
      suspended_ = true;
    }
  }
  // Every DPMS call on a server without the extension would print a complaint of Xlib's.
  dpmsExtension_ = DPMSQueryExtension(display_, &eventBase, &errorBase) && DPMSCapable(display_);
  std::int64_t at = 0;
  const ServerSaverReport report = read(at);
  send(plan_.start(report, at));
}

X11ServerSaver::~X11ServerSaver() {
  // Only a suspension made here is ended, so a server whose saver was never suspended gets no
  // request.
  if (suspended_) XScreenSaverSuspend(display_, False);
  if (info_) XFree(info_);
  XFlush(display_);
}

void X11ServerSaver::due() {
  std::int64_t at = 0;
  const ServerSaverReport report = read(at);
  send(plan_.due(report, at));
}

ServerSaverReport X11ServerSaver::read(std::int64_t& at) {
  ServerSaverReport r;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
  // Widened before multiplying: 600 s becomes 600,000,000,000 ns, far beyond a 32-bit int.
  r.saverTimeout = std::int64_t(timeout) * kSecond;
  r.suspended = suspended_;
  at = monotonicNow();
  if (saverExtension_ && XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) {
    // The query is a second round trip, so the time is taken again to belong to the idle time just
    // read.
    at = monotonicNow();
    r.canQuery = true;
    r.saverOn = info_->state == ScreenSaverOn;
    r.idle = std::int64_t(info_->idle) * kMillisecond;
  }
  if (dpmsExtension_) {
    CARD16 level = DPMSModeOn, standby = 0, suspend = 0, off = 0;
    BOOL enabled = False;
    r.dpmsCapable = DPMSInfo(display_, &level, &enabled) != 0;
    r.dpmsEnabled = r.dpmsCapable && enabled;
    r.powerLevel = r.dpmsCapable ? int(level) : 0;
    if (r.dpmsCapable && DPMSGetTimeouts(display_, &standby, &suspend, &off)) {
      r.dpmsTimeout[0] = std::int64_t(standby) * kSecond;
      r.dpmsTimeout[1] = std::int64_t(suspend) * kSecond;
      r.dpmsTimeout[2] = std::int64_t(off) * kSecond;
    }
  }
  return r;
}

void X11ServerSaver::send(const ServerSaverActions& a) {
  // Level 0 is DPMSModeOn, so forceLevel can ask only for the power-saving levels 1 to 3 here; 0
  // sends nothing.
  if (a.forceLevel > 0) DPMSForceLevel(display_, CARD16(a.forceLevel));
  if (a.reset) XResetScreenSaver(display_);
  XFlush(display_);
}

}  // namespace stereo
