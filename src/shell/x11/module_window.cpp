// The module's window with Xlib: adopting the host's window, the root, or a trial window of its
// own; its pictures; what ends it.
#include "shell/x11/module_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "shell/clock.hpp"
#include "shell/printable.hpp"
#include "shell/quick_exit.hpp"
#include "shell/x11/monitors.hpp"

namespace stereo::x11 {

namespace {

// A byte written here (by reset(), from a signal handler) asks for fresh pictures.
int resetPipe[2] = {-1, -1};

// The monitors a window covers, as parts of the window: a picture never spans a bezel. A window
// on no monitor at all (off the screen) is one part.
std::vector<Monitor> partsOnMonitors(Display* d, Window w, int width, int height) {
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  const int screen = XScreenNumberOfScreen(a.screen);
  int rx = 0, ry = 0;
  Window child = None;
  XTranslateCoordinates(d, w, RootWindow(d, screen), 0, 0, &rx, &ry, &child);
  std::vector<Monitor> parts;
  for (const Monitor& m : findMonitors(d, screen).monitors) {
    const int x0 = std::max(m.x, rx), y0 = std::max(m.y, ry);
    const int x1 = std::min(m.x + m.width, rx + width), y1 = std::min(m.y + m.height, ry + height);
    if (x0 >= x1 || y0 >= y1) continue;
    // The part's physical size in proportion to the monitor's.
    Monitor part{m.name, x0 - rx, y0 - ry, x1 - x0, y1 - y0, 0, 0, m.desktopScale};
    if (m.width > 0 && m.height > 0) {
      part.mmWidth = int(double(m.mmWidth) * part.width / m.width + 0.5);
      part.mmHeight = int(double(m.mmHeight) * part.height / m.height + 0.5);
    }
    parts.push_back(part);
  }
  if (parts.empty()) parts.push_back({"window", 0, 0, width, height, 0, 0, xftScale(d)});
  return parts;
}

// A window of its own is one picture, whatever monitors it spans; its physical size is in
// proportion to the monitor it covers most, so that a period in mm comes out right on it.
Monitor wholeWindow(Display* d, Window w, int width, int height) {
  Monitor whole{"window", 0, 0, width, height, 0, 0, xftScale(d)};
  long most = 0;
  for (const Monitor& part : partsOnMonitors(d, w, width, height)) {
    if (long(part.width) * part.height <= most || part.width <= 0) continue;
    most = long(part.width) * part.height;
    whole.desktopScale = part.desktopScale;
    whole.mmWidth = int(double(part.mmWidth) * width / part.width + 0.5);
    whole.mmHeight = part.height > 0 ? int(double(part.mmHeight) * height / part.height + 0.5) : 0;
  }
  return whole;
}

// The trial window's rectangle on the screen for a geometry, X11 style: a negative offset
// measures from the right or bottom edge; without a position it goes to the top-left corner
// (where a window manager may place it as it likes).
XSizeHints trialPlace(Display* d, int screen, const WindowGeometry& g) {
  XSizeHints h{};
  h.width = g.width > 0 ? g.width : 960;
  h.height = g.height > 0 ? g.height : 540;
  h.flags = (g.width > 0 ? USSize : PSize) | PWinGravity;
  h.win_gravity = NorthWestGravity;
  if (g.hasPosition) {
    h.flags |= USPosition;
    h.x = g.xFromRight ? DisplayWidth(d, screen) - h.width - g.x : g.x;
    h.y = g.yFromBottom ? DisplayHeight(d, screen) - h.height - g.y : g.y;
    static constexpr int kGravity[2][2] = {{NorthWestGravity, SouthWestGravity},
                                           {NorthEastGravity, SouthEastGravity}};
    h.win_gravity = kGravity[g.xFromRight][g.yFromBottom];
  }
  return h;
}

}  // namespace

ModuleWindow::ModuleWindow(X11Connection& connection, const ModuleOptions& options,
                           const PictureOptions& pictures)
    : X11Screen(connection, pictures), target_(options.target), layout_(options.layout) {
  Display* d = display_;
  if (target_ == ModuleTarget::trial) {
    const int s = DefaultScreen(d);
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(d, s);
    a.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask;
    XSizeHints place = trialPlace(d, s, options.geometry);
    window_ = XCreateWindow(d, RootWindow(d, s), place.x, place.y, unsigned(place.width),
                            unsigned(place.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWEventMask, &a);
    XSetWMNormalHints(d, window_, &place);
    XStoreName(d, window_, "stereosaver");
    XClassHint cls{const_cast<char*>("stereosaver-module"), const_cast<char*>("Stereosaver")};
    XSetClassHint(d, window_, &cls);
    connection_.takeProtocols(window_);
  } else {
    window_ = target_ == ModuleTarget::root ? Window(RootWindow(d, DefaultScreen(d)))
                                            : Window(options.windowId);
    XWindowAttributes a;
    if (!connection_.checked([&] { XGetWindowAttributes(d, window_, &a); })) {
      std::fprintf(stderr, "stereosaver-module: there is no window 0x%lx on display %s\n",
                   static_cast<unsigned long>(window_), printable(DisplayString(d)).c_str());
      std::exit(1);
    }
    // Its end, its size and its exposures, added to what is selected on it already.
    if (target_ == ModuleTarget::foreign) X11Connection::endWhenGone(window_);
    XSelectInput(d, window_, a.your_event_mask | StructureNotifyMask | ExposureMask);
    if (target_ == ModuleTarget::foreign) followSaverStatus();
  }
  XWindowAttributes a;
  XGetWindowAttributes(d, window_, &a);
  width_ = std::max(a.width, 1);
  height_ = std::max(a.height, 1);
  // Its own trial window is black when it is shown; a host's window may hold anything.
  addOutput(window_, target_ == ModuleTarget::trial);
  if (options.fps) fps_.emplace(monotonicNow());
  ownFd_ = resetPipe[0];
  layOut();
  if (target_ == ModuleTarget::trial) XMapWindow(d, window_);
  XSync(d, False);
}

void ModuleWindow::layOut() {
  // A window of its own is one picture; a host's window (or the root) one per monitor it covers;
  // each cut further for the period when asked.
  const std::vector<Monitor> parts =
      target_ == ModuleTarget::trial
          ? std::vector<Monitor>{wholeWindow(display_, window_, width_, height_)}
          : partsOnMonitors(display_, window_, width_, height_);
  std::vector<PicturePlace> places;
  for (const PictureRect& p : layoutPictures(parts, layout_))
    places.push_back({0, PixelRect{p.x, p.y, p.x + p.width, p.y + p.height}, p.scale});
  // Each monitor the window covers at its own refresh.
  std::vector<X11Refreshes::Monitor> refreshes;
  XWindowAttributes a;
  XGetWindowAttributes(display_, window_, &a);
  const int screen = XScreenNumberOfScreen(a.screen);
  Window child = None;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display_, window_, RootWindow(display_, screen), 0, 0, &rootX, &rootY,
                        &child);
  for (const Monitor& m : parts) {
    refreshes.push_back(
        {0, window_, PixelRect{m.x, m.y, m.x + m.width, m.y + m.height},
         modePeriodAt(display_, screen, rootX + m.x + m.width / 2, rootY + m.y + m.height / 2)});
  }
  setLayout(places, refreshes);
}

namespace {

// XScreenSaver's daemon, unblanking, says so on the root and then sends SIGTERM to the process
// that owns its windows (xscreensaver-gfx), which kills the modules. That process notices the
// signal only when it next wakes: one that comes while it is busy with the daemon's last messages
// waits for its next timer (5 s after it blanks, later ones up to half a minute apart), and the
// screen stays covered until then. A module that ends wakes it at once. Its kill normally comes
// within milliseconds; the module waits longer than that, not to end under it as a module that
// died (which that process logs as such).
constexpr std::int64_t kEndAfterUnblankNs = 200'000'000;

}  // namespace

void ModuleWindow::followSaverStatus() {
  Display* d = display_;
  XClassHint cls{};
  if (!XGetClassHint(d, window_, &cls)) return;
  const bool saverWindow = cls.res_class && std::string_view(cls.res_class) == "XScreenSaver";
  XFree(cls.res_name);
  XFree(cls.res_class);
  if (!saverWindow) return;
  // The daemon's word is on the first screen's root, whichever screen the window is on. Watched
  // before it is read, so that no change between the two goes unseen.
  const Window root = RootWindow(d, 0);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  statusRoot_ = root;
  statusAtom_ = XInternAtom(d, "_SCREENSAVER_STATUS", False);
  XSelectInput(d, root, a.your_event_mask | PropertyChangeMask);
  // A preview while the screen is not blanked (in the settings dialog) is not ended by it.
  if (!saverBlanks()) {
    XSelectInput(d, root, a.your_event_mask);
    statusRoot_ = None;
  }
}

bool ModuleWindow::saverBlanks() const {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Its first item is what the screen shows: 0 when not blanked, else the atom BLANK or LOCK.
  const bool read = XGetWindowProperty(display_, statusRoot_, statusAtom_, 0, 1, False, XA_INTEGER,
                                       &type, &format, &items, &after, &data) == Success;
  const bool blanks = read && data && type == XA_INTEGER && format == 32 && items >= 1 &&
                      reinterpret_cast<const long*>(data)[0] != 0;
  if (data) XFree(data);
  return blanks;
}

std::int64_t ModuleWindow::nextTimer() const {
  return std::min(fps_ ? fps_->nextUpdate() : FrameClock::kNever, endAt_);
}

void ModuleWindow::timer(std::int64_t now) {
  if (endAt_ - now <= 0) endModule();
  // Also while a picture stands: the figures go to the screen at once.
  if (fps_ && fps_->update(now)) drawFps();
}

void ModuleWindow::afterShow(std::size_t k, bool changed) {
  if (!fps_) return;
  if (changed) fps_->frameShown();
  // Drawn again over whatever changed beneath it.
  if (changed && int(k) == clock_.pictureAt(0, 0, height_ - 1)) drawFps();
}

void ModuleWindow::drawFps() {
  const int k = clock_.pictureAt(0, 0, height_ - 1);
  if (k < 0) return;
  const PixelRect origin = clock_.picture(std::size_t(k)).place().rect;
  X11Image& image = imageOf(std::size_t(k));
  const auto local = [&](PixelRect r) {
    r.x0 = std::clamp(r.x0 - origin.x0, 0, image.width());
    r.x1 = std::clamp(r.x1 - origin.x0, 0, image.width());
    r.y0 = std::clamp(r.y0 - origin.y0, 0, image.height());
    r.y1 = std::clamp(r.y1 - origin.y0, 0, image.height());
    return r;
  };
  fps_->draw(height_,
             [&](const PixelRect& r, std::uint32_t colour) { image.fill(local(r), colour); });
  putNow(std::size_t(k), local(fps_->box(height_)));
}

bool ModuleWindow::listenForResets() {
  return resetPipe[0] >= 0 || pipe2(resetPipe, O_NONBLOCK | O_CLOEXEC) == 0;
}

void ModuleWindow::reset() {
  const int saved = errno;
  if (resetPipe[1] >= 0) {
    // A full pipe already holds a reset: nothing is lost when this byte does not go in.
    [[maybe_unused]] const ssize_t n = write(resetPipe[1], "r", 1);
  }
  errno = saved;
}

void ModuleWindow::ownFdReadable() {
  char bytes[64];
  while (read(ownFd_, bytes, sizeof bytes) > 0) {
  }
  freshPictures_ = true;
  callBetween();
}

void ModuleWindow::betweenFrames() {
  if (freshPictures_) {
    // Every picture ends where it stands, and new ones begin, black, as in a module just started.
    freshPictures_ = false;
    layoutChanged_ = false;
    setLayout({}, {});
    layOut();
    return;
  }
  if (layoutChanged_) {
    layoutChanged_ = false;
    layOut();
  }
}

void ModuleWindow::handle(XEvent& event, bool) {
  switch (event.type) {
    case PropertyNotify:
      // The daemon no longer blanks the screen (or is gone).
      if (statusRoot_ != None && event.xproperty.window == statusRoot_ &&
          event.xproperty.atom == statusAtom_ && endAt_ == FrameClock::kNever && !saverBlanks())
        endAt_ = monotonicNow() + kEndAfterUnblankNs;
      return;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) endModule();
      return;
    case ClientMessage:
      // The trial window's close.
      if (connection_.isCloseRequest(event)) endModule();
      connection_.answeredPing(event);
      return;
    case KeyPress: {
      // Only the trial window gets keys; the host's windows are left to the host.
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      if (key == XK_q || key == XK_Escape) endModule();
      return;
    }
    case ConfigureNotify:
      if (event.xconfigure.window != window_) return;
      if (event.xconfigure.width != width_ || event.xconfigure.height != height_) {
        // A new size: pictures made anew for it, their first tick 10 ms away.
        width_ = std::max(event.xconfigure.width, 1);
        height_ = std::max(event.xconfigure.height, 1);
        layoutChanged_ = true;
        callBetween();
      }
      return;
    case Expose:
      // At once, also while a picture stands: the next frame may be seconds away.
      if (event.xexpose.window == window_) {
        repaint(0,
                PixelRect{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                          event.xexpose.y + event.xexpose.height});
      }
      return;
    default:
      return;
  }
}

void ModuleWindow::endModule() {
  // Nothing of the host's needs restoring, and the server frees what the module held.
  quickExit(0);
}

}  // namespace stereo::x11
