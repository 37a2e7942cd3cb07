// The monitors of an X screen, and the events of a change.
#include "shell/x11/monitors.hpp"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace stereo {
namespace {

// The server's RandR version, or 0.0 without RandR.
struct Version {
  int major = 0, minor = 0;
  bool atLeast(int ma, int mi) const { return major > ma || (major == ma && minor >= mi); }
};

Version randrVersion(Display* d) {
  int event = 0, error = 0;
  Version v;
  if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &v.major, &v.minor)) return {};
  return v;
}

std::string atomName(Display* d, Atom atom) {
  if (atom == None) return {};
  char* name = XGetAtomName(d, atom);
  if (!name) return {};
  std::string s = name;
  XFree(name);
  return s;
}

std::vector<Monitor> randrMonitors(Display* d, int screen) {
  std::vector<Monitor> out;
  if (!randrVersion(d).atLeast(1, 5)) return out;
  int count = 0;
  // Active ones only, as the server judges them (Xorg 21.1 still lists a monitor of the user's
  // whose output is switched off). The server lists the primary first.
  XRRMonitorInfo* info = XRRGetMonitors(d, RootWindow(d, screen), True, &count);
  if (!info) return out;
  XRRScreenResources* resources = nullptr;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = info[i];
    Monitor monitor{atomName(d, m.name), m.x, m.y, m.width, m.height, m.mwidth, m.mheight};
    // A monitor whose outputs state no size (Xvfb's, a virtual one) has a size the server made
    // up at 96 dots per inch. Where it is the whole screen, the screen's own stated size (what
    // Xvfb -dpi and Xorg's DisplaySize set) is the one to go by. A monitor of the user's
    // (xrandr --setmonitor) lists no outputs and keeps the size given for it.
    if (m.noutput > 0 && m.x == 0 && m.y == 0 && m.width == DisplayWidth(d, screen) &&
        m.height == DisplayHeight(d, screen)) {
      if (!resources) resources = XRRGetScreenResourcesCurrent(d, RootWindow(d, screen));
      bool sized = !resources;
      for (int k = 0; k < m.noutput && !sized; ++k) {
        if (XRROutputInfo* o = XRRGetOutputInfo(d, resources, m.outputs[k])) {
          sized = o->mm_width > 0 && o->mm_height > 0;
          XRRFreeOutputInfo(o);
        }
      }
      if (!sized) {
        monitor.mmWidth = DisplayWidthMM(d, screen);
        monitor.mmHeight = DisplayHeightMM(d, screen);
      }
    }
    out.push_back(monitor);
  }
  if (resources) XRRFreeScreenResources(resources);
  XRRFreeMonitors(info);
  return out;
}

std::vector<Monitor> xineramaMonitors(Display* d, int screen) {
  std::vector<Monitor> out;
  int event = 0, error = 0;
  // Xinerama joins all screens into one: its heads belong to screen 0.
  if (screen != 0 || !XineramaQueryExtension(d, &event, &error) || !XineramaIsActive(d)) return out;
  int count = 0;
  XineramaScreenInfo* heads = XineramaQueryScreens(d, &count);
  if (!heads) return out;
  for (int i = 0; i < count; ++i) {
    const XineramaScreenInfo& h = heads[i];
    out.push_back(
        {"xinerama-" + std::to_string(h.screen_number), h.x_org, h.y_org, h.width, h.height, 0, 0});
  }
  XFree(heads);
  return out;
}

Monitor rootMonitor(Display* d, int screen) {
  Monitor m{"screen-" + std::to_string(screen),
            0,
            0,
            DisplayWidth(d, screen),
            DisplayHeight(d, screen),
            DisplayWidthMM(d, screen),
            DisplayHeightMM(d, screen)};
  // Xlib's record of the size is only as new as the last change it was told of.
  Window root = None;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (XGetGeometry(d, RootWindow(d, screen), &root, &x, &y, &w, &h, &border, &depth)) {
    m.width = int(w);
    m.height = int(h);
  }
  return m;
}

bool nonEmpty(const std::vector<Monitor>& ms) {
  return std::any_of(ms.begin(), ms.end(), [](const Monitor& m) { return m.width > 0; });
}

}  // namespace

double xftScale(Display* display) {
  // The resources the server held when the connection opened, a line per resource.
  const char* text = XResourceManagerString(display);
  if (!text) return 0;
  const std::string_view all(text);
  double dpi = 0;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("Xft.dpi:")) continue;
    line.remove_prefix(8);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
    if (ec == std::errc() && v >= 20 && v <= 2000) dpi = v;
  }
  return dpi > 0 ? dpi / 96 : 0;
}

X11Monitors findMonitors(Display* display, int screen) {
  X11Monitors found;
  std::vector<Monitor> randr = randrMonitors(display, screen);
  std::vector<Monitor> xinerama = xineramaMonitors(display, screen);
  // A server that joins several screens with Xinerama answers RandR for the first screen alone:
  // there Xinerama has more heads than RandR has monitors. Where RandR drives Xinerama the two
  // agree.
  if (nonEmpty(randr) && randr.size() >= xinerama.size()) {
    found.source = MonitorSource::randr;
    found.monitors = std::move(randr);
  } else if (nonEmpty(xinerama)) {
    found.source = MonitorSource::xinerama;
    found.monitors = std::move(xinerama);
  } else {
    found.source = MonitorSource::root;
    found.monitors = {rootMonitor(display, screen)};
  }
  const double scale = xftScale(display);
  for (Monitor& m : found.monitors)
    m.desktopScale = scale;
  return found;
}

int selectMonitorChanges(Display* display, int screen) {
  int event = 0, error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return -1;
  // A mask the server does not know is an error: ask for each only where its version has it.
  const Version v = randrVersion(display);
  int mask = RRScreenChangeNotifyMask;
  if (v.atLeast(1, 2)) {
    mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask | RROutputPropertyNotifyMask;
  }
  if (v.atLeast(1, 4)) {
    mask |= RRProviderChangeNotifyMask | RRProviderPropertyNotifyMask | RRResourceChangeNotifyMask;
  }
  XRRSelectInput(display, RootWindow(display, screen), mask);
  return event;
}

bool isMonitorChange(Display* display, XEvent& event, int randrEventBase) {
  if (randrEventBase < 0) return false;
  if (event.type == randrEventBase + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    return true;
  }
  if (event.type == ConfigureNotify) {
    // The root's own size, where someone asked for its structure events.
    const Window w = event.xconfigure.window;
    for (int s = 0; s < ScreenCount(display); ++s) {
      if (w == RootWindow(display, s)) {
        XRRUpdateConfiguration(&event);
        return true;
      }
    }
    return false;
  }
  if (event.type != randrEventBase + RRNotify) return false;
  switch (reinterpret_cast<const XRRNotifyEvent&>(event).subtype) {
    case RRNotify_CrtcChange:
    case RRNotify_OutputChange:
    case RRNotify_OutputProperty:
    case RRNotify_ProviderChange:
    case RRNotify_ProviderProperty:
    case RRNotify_ResourceChange:
      return true;
    default:
      return false;
  }
}

}  // namespace stereo
