// xmonitors: prints the monitors an X screen has, waits for a change of them, and prints the
// pictures the monitors are cut into (from the display, or from monitors given on the command
// line).
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <X11/extensions/Xrandr.h>

#include "shell/layout.hpp"
#include "shell/x11/monitors.hpp"

namespace {

using stereo::Monitor;

Display* openDisplay() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xmonitors: cannot open display\n");
    std::exit(2);
  }
  return d;
}

int screenArg(Display* d, int argc, char** argv, int i) {
  const int screen = argc > i ? std::atoi(argv[i]) : DefaultScreen(d);
  if (screen < 0 || screen >= ScreenCount(d)) {
    std::fprintf(stderr, "xmonitors: no screen %d\n", screen);
    std::exit(2);
  }
  return screen;
}

const char* sourceName(stereo::MonitorSource s) {
  switch (s) {
    case stereo::MonitorSource::randr:
      return "randr";
    case stereo::MonitorSource::xinerama:
      return "xinerama";
    default:
      return "root";
  }
}

// "source S", then "NAME WxH+X+Y MMWxMMHmm" for each monitor.
void print(const stereo::X11Monitors& found) {
  std::printf("source %s\n", sourceName(found.source));
  for (const Monitor& m : found.monitors) {
    std::printf("%s %dx%d+%d+%d %dx%dmm\n", m.name.c_str(), m.width, m.height, m.x, m.y, m.mmWidth,
                m.mmHeight);
  }
  std::fflush(stdout);
}

int list(int argc, char** argv) {
  Display* d = openDisplay();
  print(stereo::findMonitors(d, screenArg(d, argc, argv, 2)));
  XCloseDisplay(d);
  return 0;
}

// relist [SCREEN]: prints the monitors, "ready", and once a line comes on standard input the
// monitors again, on the same connection, having looked at none of the events since: what a
// program finds that reads them before it has seen the change.
int relist(int argc, char** argv) {
  Display* d = openDisplay();
  const int screen = screenArg(d, argc, argv, 2);
  print(stereo::findMonitors(d, screen));
  std::printf("ready\n");
  std::fflush(stdout);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  print(stereo::findMonitors(d, screen));
  XCloseDisplay(d);
  return 0;
}

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const char* eventName(const XEvent& e, int base) {
  if (e.type == ConfigureNotify) return "ConfigureNotify";
  if (e.type == base + RRScreenChangeNotify) return "RRScreenChangeNotify";
  if (e.type != base + RRNotify) return "other";
  switch (reinterpret_cast<const XRRNotifyEvent&>(e).subtype) {
    case RRNotify_CrtcChange:
      return "RRNotify_CrtcChange";
    case RRNotify_OutputChange:
      return "RRNotify_OutputChange";
    case RRNotify_OutputProperty:
      return "RRNotify_OutputProperty";
    case RRNotify_ProviderChange:
      return "RRNotify_ProviderChange";
    case RRNotify_ProviderProperty:
      return "RRNotify_ProviderProperty";
    case RRNotify_ResourceChange:
      return "RRNotify_ResourceChange";
    default:
      return "RRNotify_other";
  }
}

// change SECONDS [SCREEN]: selects the change events, prints "ready", and prints the first event
// that isMonitorChange takes for a change ("change NAME") and the monitors then; every other event
// as "event NAME". Status 1 if none comes in time.
int change(int argc, char** argv) {
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
  Display* d = openDisplay();
  const int screen = screenArg(d, argc, argv, 3);
  const int base = stereo::selectMonitorChanges(d, screen);
  if (base < 0) {
    std::printf("no randr\n");
    return 1;
  }
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const double deadline = now() + seconds;
  while (now() < deadline) {
    if (XPending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 20);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    const char* name = eventName(e, base);
    if (stereo::isMonitorChange(d, e, base)) {
      std::printf("change %s\n", name);
      print(stereo::findMonitors(d, screen));
      XCloseDisplay(d);
      return 0;
    }
    std::printf("event %s\n", name);
    std::fflush(stdout);
  }
  std::printf("no change\n");
  return 1;
}

// NAME:WxH+X+Y or NAME:WxH+X+Y:MMWxMMH.
bool parseMonitor(const char* text, Monitor& m) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  m.name.assign(text, colon);
  int used = 0;
  if (std::sscanf(colon + 1, "%dx%d+%d+%d%n", &m.width, &m.height, &m.x, &m.y, &used) != 4) {
    return false;
  }
  const char* rest = colon + 1 + used;
  if (*rest == 0) return true;
  return std::sscanf(rest, ":%dx%d%n", &m.mmWidth, &m.mmHeight, &used) == 2 && rest[used] == 0;
}

// pictures [--period-mm P] [--dpi D] [MONITOR...]: "INDEX WxH+X+Y PERIODmm" for each picture.
int pictures(int argc, char** argv) {
  stereo::LayoutOptions options;
  std::vector<Monitor> monitors;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--period-mm" || a == "--dpi") && i + 1 < argc) {
      (a == "--dpi" ? options.dpi : options.periodMm) = std::atof(argv[++i]);
    } else {
      Monitor m;
      if (!parseMonitor(argv[i], m)) {
        std::fprintf(stderr, "xmonitors: not a monitor (NAME:WxH+X+Y[:MMWxMMH]): %s\n", argv[i]);
        return 2;
      }
      monitors.push_back(m);
    }
  }
  if (monitors.empty()) {
    Display* d = openDisplay();
    monitors = stereo::findMonitors(d, DefaultScreen(d)).monitors;
    XCloseDisplay(d);
  }
  for (const stereo::PictureRect& p : stereo::layoutPictures(monitors, options)) {
    std::printf("%d %dx%d+%d+%d %.2fmm\n", p.monitor, p.width, p.height, p.x, p.y,
                stereo::periodMmOf(monitors[std::size_t(p.monitor)], p.width, options));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "list") return list(argc, argv);
  if (cmd == "relist") return relist(argc, argv);
  if (cmd == "change") return change(argc, argv);
  if (cmd == "pictures") return pictures(argc, argv);
  std::fprintf(stderr,
               "usage: xmonitors list [SCREEN]\n"
               "       xmonitors relist [SCREEN]\n"
               "       xmonitors change SECONDS [SCREEN]\n"
               "       xmonitors pictures [--period-mm P] [--dpi D] [NAME:WxH+X+Y[:MMWxMMH]...]\n");
  return 2;
}
