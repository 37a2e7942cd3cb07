// Form1 on X11 with Xlib: its windows, grabs, cursor, pictures and exit rules.
#include "shell/x11/form1.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>

#include "shell/clock.hpp"
#include "shell/pointer.hpp"
#include "shell/quick_exit.hpp"
#include "shell/x11/monitors.hpp"

namespace stereo::x11 {

namespace {

// How long a grab that someone else holds is tried for, and how often.
constexpr std::int64_t kGrabFor = 3'000'000'000, kGrabEvery = 20'000'000;
// How often the monitors are read again while there is no picture, whose ticks would be the
// times to.
constexpr std::int64_t kMonitorCheckEvery = 1'000'000'000;

bool sameMonitors(const std::vector<Monitor>& a, const std::vector<Monitor>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Monitor& m, const Monitor& n) {
    return m.name == n.name && m.x == n.x && m.y == n.y && m.width == n.width &&
           m.height == n.height && m.mmWidth == n.mmWidth && m.mmHeight == n.mmHeight;
  });
}

constexpr long kEvents = KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask |
                         StructureNotifyMask | FocusChangeMask;

Cursor blankCursor(Display* d, Window root) {
  static const char bits[1] = {0};
  const Pixmap empty = XCreateBitmapFromData(d, root, bits, 1, 1);
  XColor black{};
  const Cursor c = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
  XFreePixmap(d, empty);
  return c;
}

// The size of a screen's root as the server has it now (the X library's own record follows only
// the changes it has been told of).
void rootSize(Display* d, int screen, int& width, int& height) {
  Window root = None;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  width = DisplayWidth(d, screen);
  height = DisplayHeight(d, screen);
  if (XGetGeometry(d, RootWindow(d, screen), &root, &x, &y, &w, &h, &border, &depth)) {
    width = int(w);
    height = int(h);
  }
}

}  // namespace

Form1::Form1(X11Connection& connection, const Form1Options& options)
    : X11Screen(connection, options.pictures), layoutOptions_(options.layout) {
  managed_ = connection.xwayland();
  blank_ = blankCursor(display_, DefaultRootWindow(display_));
  for (int s = 0; s < ScreenCount(display_); ++s)
    randrBases_.push_back(selectMonitorChanges(display_, s));
  layOut();
  XSync(display_, False);
  grabDeadline_ = monotonicNow() + kGrabFor;
  nextMonitorCheck_ = monotonicNow() + kMonitorCheckEvery;
  grabInput();
  // The windows are shown: from now on the server's blanking must not hide them.
  serverSaver_ = std::make_unique<X11ServerSaver>(display_);
}

std::int64_t Form1::nextTimer() const {
  // With pictures, what can wait is done as a tick begins (ticksDue): nothing wakes the saver
  // while a picture stands but what must happen then.
  if (clock_.size() > 0) return std::min(grabRetry_, serverSaver_->nextDeadline());
  return std::min({grabRetry_, nextMonitorCheck_, serverSaver_->nextDue()});
}

Window Form1::makeWindow(int screen, int x, int y, int width, int height) {
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(display_, screen);
  a.border_pixel = BlackPixel(display_, screen);
  a.cursor = blank_;
  a.event_mask = kEvents;
  // Without a window manager as with one, nothing moves or decorates it; under Xwayland the
  // compositor must manage it to give it the keyboard.
  a.override_redirect = managed_ ? False : True;
  const Window w =
      XCreateWindow(display_, RootWindow(display_, screen), x, y, unsigned(std::max(width, 1)),
                    unsigned(std::max(height, 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWBorderPixel | CWCursor | CWEventMask | CWOverrideRedirect, &a);
  XStoreName(display_, w, "Form1");
  XClassHint cls{const_cast<char*>("stereosaver"), const_cast<char*>("Stereosaver")};
  XSetClassHint(display_, w, &cls);
  connection_.takeProtocols(w);
  if (managed_) {
    // Full screen and above the rest, in no task bar.
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    const Atom values[] = {XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False),
                           XInternAtom(display_, "_NET_WM_STATE_ABOVE", False),
                           XInternAtom(display_, "_NET_WM_STATE_SKIP_TASKBAR", False)};
    XChangeProperty(display_, w, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), 3);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display_, w, &hints);
  }
  XMapRaised(display_, w);
  return w;
}

void Form1::layOut() {
  std::vector<PicturePlace> places;
  std::vector<Cover> covers;
  std::vector<X11Refreshes::Monitor> refreshes;
  monitors_.clear();
  for (int s = 0; s < ScreenCount(display_); ++s) {
    const std::vector<Monitor> monitors = findMonitors(display_, s).monitors;
    monitors_.push_back(monitors);
    const std::vector<PictureRect> pictures = layoutPictures(monitors, layoutOptions_);
    // What each window covers: the whole screen, or under Xwayland each monitor with pictures.
    std::vector<Cover> mine;
    if (managed_) {
      for (const PictureRect& p : pictures) {
        const Monitor& m = monitors[std::size_t(p.monitor)];
        const bool known = std::any_of(mine.begin(), mine.end(), [&](const Cover& c) {
          return c.x == m.x && c.y == m.y && c.width == m.width && c.height == m.height;
        });
        if (!known) mine.push_back({s, m.x, m.y, m.width, m.height, -1});
      }
    } else {
      Cover c{s, 0, 0, 0, 0, -1};
      rootSize(display_, s, c.width, c.height);
      mine.push_back(c);
    }
    for (Cover& c : mine) {
      // A window that covers the same place already, or for a whole screen the one it had.
      for (const Cover& old : covers_) {
        if (old.screen == c.screen &&
            (!managed_ ||
             (old.x == c.x && old.y == c.y && old.width == c.width && old.height == c.height))) {
          c.output = old.output;
        }
      }
      if (c.output < 0) {
        c.output = addOutput(makeWindow(s, c.x, c.y, c.width, c.height), true);
      } else if (!managed_) {
        XMoveResizeWindow(display_, outputs_[std::size_t(c.output)].window, 0, 0,
                          unsigned(std::max(c.width, 1)), unsigned(std::max(c.height, 1)));
        XRaiseWindow(display_, outputs_[std::size_t(c.output)].window);
      }
      covers.push_back(c);
    }
    // Each monitor's refresh, in every window that shows some of it.
    for (const Cover& c : mine) {
      for (const Monitor& m : monitors) {
        const PixelRect r{std::max(m.x, c.x) - c.x, std::max(m.y, c.y) - c.y,
                          std::min(m.x + m.width, c.x + c.width) - c.x,
                          std::min(m.y + m.height, c.y + c.height) - c.y};
        if (r.empty()) continue;
        refreshes.push_back({c.output, outputs_[std::size_t(c.output)].window, r,
                             modePeriodAt(display_, s, m.x + m.width / 2, m.y + m.height / 2)});
      }
    }
    for (const PictureRect& p : pictures) {
      const Monitor& m = monitors[std::size_t(p.monitor)];
      for (const Cover& c : mine) {
        const bool onIt = managed_ ? (c.x == m.x && c.y == m.y) : true;
        if (!onIt) continue;
        places.push_back(
            {c.output, PixelRect{p.x - c.x, p.y - c.y, p.x - c.x + p.width, p.y - c.y + p.height},
             p.scale});
        break;
      }
    }
  }
  // Windows of monitors that went away go too.
  for (const Cover& old : covers_) {
    const bool kept = std::any_of(covers.begin(), covers.end(),
                                  [&](const Cover& c) { return c.output == old.output; });
    if (!kept) XDestroyWindow(display_, outputs_[std::size_t(old.output)].window);
  }
  covers_ = std::move(covers);
  setLayout(places, refreshes);
}

void Form1::askFullScreen(Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // add
  e.xclient.data.l[1] = long(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False));
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display_);
}

void Form1::grabInput() {
  if (covers_.empty()) return;  // no monitor to show on just now
  const Window first = outputs_[std::size_t(covers_.front().output)].window;
  // The keyboard goes to the window under the pointer once the saver has gone, as the server
  // does by default: not to no one, so keys struck then, also by a copy starting right after,
  // still reach somebody.
  connection_.checked([&] { XSetInputFocus(display_, first, RevertToPointerRoot, CurrentTime); });
  if (!keyboardGrabbed_) {
    keyboardGrabbed_ = XGrabKeyboard(display_, first, True, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
  }
  if (!pointerGrabbed_) {
    // The cursor stays hidden wherever the pointer goes, also over another screen.
    pointerGrabbed_ =
        XGrabPointer(display_, first, True, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, blank_, CurrentTime) == GrabSuccess;
  }
  const std::int64_t now = monotonicNow();
  // Given up after a while: the windows still get what is struck over them.
  grabRetry_ = (keyboardGrabbed_ && pointerGrabbed_) || now > grabDeadline_ ? FrameClock::kNever
                                                                            : now + kGrabEvery;
}

void Form1::timer(std::int64_t now) {
  if (now - grabRetry_ >= 0) grabInput();
  if (now - serverSaver_->nextDue() >= 0) serverSaver_->due();
  if (clock_.size() == 0 && now - nextMonitorCheck_ >= 0) {
    nextMonitorCheck_ = now + kMonitorCheckEvery;
    checkMonitors();
    if (layoutChanged_) callBetween();
  }
}

void Form1::ticksDue() {
  // The server reports no event for `xrandr --setmonitor`: the monitors are read again as each
  // picture is begun, so that the next picture has the layout of the moment.
  checkMonitors();
  if (monotonicNow() - serverSaver_->nextDue() >= 0) serverSaver_->due();
}

void Form1::checkMonitors() {
  for (int s = 0; s < ScreenCount(display_); ++s) {
    if (!sameMonitors(findMonitors(display_, s).monitors, monitors_[std::size_t(s)]))
      layoutChanged_ = true;
  }
}

void Form1::handleWaiting() {
  for (const Motion& m : waiting_)
    mouseMove(m);
  waiting_.clear();
}

void Form1::betweenFrames() {
  handleWaiting();
  if (layoutChanged_) {
    layoutChanged_ = false;
    layOut();
  }
}

void Form1::handle(XEvent& event, bool picturesRunning) {
  switch (event.type) {
    case KeyPress:     // KeyDown: any key, modifiers included
    case ButtonPress:  // Click
      endProgram();
    case ClientMessage:
      // QueryUnload: a close request.
      if (connection_.isCloseRequest(event)) endProgram();
      connection_.answeredPing(event);
      return;
    case MotionNotify: {
      int screen = 0;
      for (int s = 0; s < ScreenCount(display_); ++s)
        if (RootWindow(display_, s) == event.xmotion.root) screen = s;
      // Reports are handled in the order they came: those that came while pictures drew first.
      waiting_.push_back({screen, event.xmotion.x_root, event.xmotion.y_root});
      if (!picturesRunning) handleWaiting();
      return;
    }
    case MapNotify:
      // A window the compositor manages takes the focus once it is shown, and asks again to be
      // full screen: a compositor that could not make it so at once (another full-screen
      // window still going away) maps it as an ordinary one.
      if (managed_) askFullScreen(event.xmap.window);
      if (grabRetry_ != FrameClock::kNever) grabInput();
      return;
    case ConfigureNotify:
      if (managed_) {
        for (const Cover& c : covers_) {
          if (outputs_[std::size_t(c.output)].window != event.xconfigure.window) continue;
          if (event.xconfigure.width != c.width || event.xconfigure.height != c.height)
            askFullScreen(event.xconfigure.window);
        }
      }
      return;
    case Expose:
      // At once, also while a picture stands: the next frame may be seconds away.
      for (std::size_t k = 0; k < outputs_.size(); ++k) {
        if (outputs_[k].window != event.xexpose.window) continue;
        repaint(int(k),
                PixelRect{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                          event.xexpose.y + event.xexpose.height});
      }
      return;
    default:
      for (int s = 0; s < ScreenCount(display_); ++s) {
        if (isMonitorChange(display_, event, randrBases_[std::size_t(s)])) {
          layoutChanged_ = true;
          // The server moves the pointer itself when the screen changes under it (a mode that
          // shrinks the screen past it, its monitor unplugged): the next report only records,
          // as the first one does. In order with the reports before it, which still count.
          waiting_.push_back({kScreenChanged, 0, 0});
          if (!picturesRunning) handleWaiting();
          callBetween();
        }
      }
      return;
  }
}

void Form1::mouseMove(const Motion& m) {
  if (m.screen == kScreenChanged) {
    pointer_.mouseSeen = 0;
    return;
  }
  // The unit is that of the picture under the pointer; the position counts from the screen's
  // corner, as from the client area of a window covering it.
  ScaleMode unit = pointer_.lastMouseUnit;
  int scale = pointer_.lastMouseScale;
  for (const Cover& c : covers_) {
    if (c.screen != m.screen) continue;
    const int k = clock_.pictureAt(c.output, m.x - c.x, m.y - c.y);
    if (k < 0) continue;
    unit = clock_.picture(std::size_t(k)).unit();
    scale = clock_.picture(std::size_t(k)).scale();
  }
  if (pixelMoveEnds(pointer_, m.x, m.y, unit, Picture::kTwipsPerPixel, scale)) endProgram();
}

void Form1::endProgram() {
  quickExit(0);
}

}  // namespace stereo::x11
