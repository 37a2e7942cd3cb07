// The monitors of an X screen (RandR, else Xinerama, else the root), and the events of a change.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "shell/layout.hpp"

namespace stereo {

// Where a list of monitors came from.
enum class MonitorSource { randr, xinerama, root };

struct X11Monitors {
  MonitorSource source = MonitorSource::root;
  std::vector<Monitor> monitors;
};

// The monitors of the screen, in pixels relative to its root window:
// - RandR 1.5 monitors that are active (so `xrandr --setmonitor` layouts count), with their sizes
//   in mm and their names, the primary first (as the server lists them: a clone of it then counts
//   as it in the layout);
// - else, and also where Xinerama has more heads than RandR has monitors (a server that joins
//   several screens with Xinerama answers RandR for the first screen alone), the heads Xinerama
//   reports, sizes unknown, named "xinerama-N";
// - else the whole root window, named "screen-N": on a server with neither extension, or none of
//   whose monitors is on. Its pixel size is asked of the server, also before the events of a
//   change have been seen; its size in mm is the screen's as Xlib last heard of it.
// Every monitor's desktopScale is the display's Xft.dpi over 96, where that resource is set.
X11Monitors findMonitors(Display* display, int screen);

// Xft.dpi / 96 from the resources the server held when the connection opened (what xrdb and
// desktops set for HiDPI screens), or 0 where it is not set or not a number of 20 to 2000.
double xftScale(Display* display);

// Asks the server to report a change of the screen's monitors as events: an output or CRTC
// switched on or off, moved or given another mode, a change of the screen's size, of an output's
// properties (its physical size among them), of the GPUs. It replaces the connection's earlier
// RandR selection on that root (one mask per client and window) with one that holds the usual
// screen, CRTC and output changes. Returns the RandR event base for
// isMonitorChange, or -1 when the server has no RandR (then monitors never change while it runs).
// `xrandr --setmonitor` and --delmonitor are reported by no event at all (Xorg 21.1): a program
// that wants to follow them reads the monitors again now and then (say at every tick).
int selectMonitorChanges(Display* display, int screen);

// Whether the event is one of those changes (RandR's screen change, one of its CRTC, output,
// output property, provider or resource notifications, or a root window's ConfigureNotify where
// something asked for those). It keeps Xlib's idea of the screen size
// up to date (XRRUpdateConfiguration), so it should see every event. The monitors are read anew
// with findMonitors; a change can leave them as they were.
bool isMonitorChange(Display* display, XEvent& event, int randrEventBase);

}  // namespace stereo
