// The module's window over SDL2, with the few X11 calls that SDL leaves out for a window it did
// not make.
#include "shell/module_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/tick.hpp"
#include "shell/sdl_common.hpp"

namespace stereo {

namespace {

[[noreturn]] void noDisplay(bool x11Only = true) {
  std::fputs(x11Only ? "stereosaver-module: no display to draw on (DISPLAY is not usable)\n"
                     : "stereosaver-module: no display to draw on (DISPLAY or WAYLAND_DISPLAY is "
                       "not usable)\n",
             stderr);
  std::exit(1);
}

// The program's one way out: nothing of the host's needs restoring, and the X server frees what
// the module held.
[[noreturn]] void endModule() {
  _exit(0);
}

// The window drawn into, for the X error handler, which gets no context of its own.
unsigned long watchedWindow = 0;
XErrorHandler passedOn = nullptr;

// A request on the window after the host destroyed it, answered before the DestroyNotify was
// read: the window is gone, which ends the module as the DestroyNotify would.
int onXError(Display* display, XErrorEvent* error) {
  if (watchedWindow != 0 && error->resourceid == watchedWindow &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    endModule();
  }
  return passedOn ? passedOn(display, error) : 0;
}

bool probeFailed = false;
int onProbeError(Display*, XErrorEvent*) {
  probeFailed = true;
  return 0;
}

// The root window's id, or whether the window `id` exists; asked on a connection of its own,
// closed again, so that a mistyped id gives one line instead of an X error report.
std::uint32_t checkWindow(ModuleTarget target, std::uint32_t id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) noDisplay();
  if (target == ModuleTarget::root) {
    id = std::uint32_t(RootWindow(d, DefaultScreen(d)));
  } else {
    probeFailed = false;
    const XErrorHandler previous = XSetErrorHandler(onProbeError);
    XWindowAttributes a;
    const bool found = XGetWindowAttributes(d, id, &a) != 0;
    XSync(d, False);
    XSetErrorHandler(previous);
    if (!found || probeFailed) {
      std::fprintf(stderr, "stereosaver-module: there is no window 0x%x on display %s\n",
                   unsigned(id), DisplayString(d));
      std::exit(1);
    }
  }
  XCloseDisplay(d);
  return id;
}

}  // namespace

ModuleWindow::ModuleWindow(const ModuleOptions& options)
    : target_(options.target), state_(std::make_unique<SaverState>()) {
  // A window of its own works wherever SDL does; any other window is an X11 window.
  const bool trial = target_ == ModuleTarget::trial;
  if (!startVideo(!trial)) noDisplay(!trial);
  if (trial) {
    window_ = SDL_CreateWindow("stereosaver", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960,
                               540, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) noDisplay(false);
  } else {
    adopt(checkWindow(target_, options.windowId));
  }
  SDL_StopTextInput();

  fitSurfaceToWindow();
  if (trial) SDL_ShowWindow(window_);
  if (options.fps) fps_.emplace(monotonicNow());
  // Black at first: the cleared buffer, all of it shown.
  surface_->clear();
  repaint_ = true;
  present();

  pacer_.restart(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  // The first tick follows as soon as in the saver.
  nextTick_ = monotonicNow() + 10'000'000;
}

// SDL takes the window as it is and listens for nothing on it: the module selects what it needs
// itself (its end, its size, its exposures) on SDL's own connection, adding to what is selected.
void ModuleWindow::adopt(std::uint32_t id) {
  windowId_ = id;
  passedOn = XSetErrorHandler(onXError);
  watchedWindow = id;
  window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(std::uintptr_t(id)));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
    std::fprintf(stderr, "stereosaver-module: cannot draw into window 0x%x: %s\n", unsigned(id),
                 SDL_GetError());
    std::exit(1);
  }
  // The window's destruction reaches the module only as an X event; the root window has none.
  if (target_ == ModuleTarget::foreign) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  Display* d = info.info.x11.display;
  XWindowAttributes a;
  XGetWindowAttributes(d, id, &a);
  XSelectInput(d, id, a.your_event_mask | StructureNotifyMask | ExposureMask);
  XSync(d, False);
}

void ModuleWindow::fitSurfaceToWindow() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (surface_ && surface_->width() == w && surface_->height() == h) return;
  auto fresh = std::make_unique<FramebufferSurface>(w, h, kTwipsPerPixel);
  fresh->setBackgroundColor(rgb(0, 0, 0));
  fresh->setCosts(kOperationCosts);
  // The unit and the pen carry from tick to tick, whatever the size.
  if (surface_) {
    fresh->setScaleMode(surface_->scaleMode());
    fresh->setPenWidth(surface_->penWidth());
  }
  surface_ = std::move(fresh);
  updates_.reserve(std::size_t(h / FramebufferSurface::kBlock + 1));
}

void ModuleWindow::rearmTimer(int milliseconds) {
  nextTick_ = monotonicNow() + std::int64_t(milliseconds) * 1'000'000;
}

std::uint32_t ModuleWindow::randomSeed() {
  const auto t = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  return std::uint32_t(t ^ (t >> 32));
}

void ModuleWindow::run() {
  for (;;) {
    // A new size is drawn from the next tick, which then comes at once.
    if (resized_) {
      resized_ = false;
      rearmTimer(10);
    }
    const std::int64_t now = monotonicNow();
    if (nextTick_ - now <= 0) {
      runTickNow();
      continue;
    }
    if (fps_ && fps_->nextUpdate() - now <= 0) {
      present();
      continue;
    }
    const std::int64_t until = fps_ ? std::min(nextTick_, fps_->nextUpdate()) : nextTick_;
    // Blocked until an event or the next expiry: nothing runs while a finished picture stands.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMillis(until - now))) {
      handle(event);
      handlePendingEvents();
    }
  }
}

void ModuleWindow::runTickNow() {
  fitSurfaceToWindow();
  pacer_.restart(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  // An expiry that falls due while the tick runs is deferred to the loop above: ticks never nest.
  runTick(*state_, *surface_, *this);
  present();
}

void ModuleWindow::frameBoundary() {
  present();
  const std::int64_t due = pacer_.boundary(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  if (inYield_) {
    handlePendingEvents();
    waitHandlingEvents(due);
  } else if (eventsDue_) {
    // Inside a surface operation: shown and paced, events wait for the next yield.
    sleepUntil(due);
  } else {
    waitForInput(due);
    eventsDue_ = true;
  }
}

void ModuleWindow::waitHandlingEvents(std::int64_t until) {
  for (;;) {
    const std::int64_t left = until - monotonicNow();
    if (left <= 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMillis(left))) handle(event);
  }
}

void ModuleWindow::waitForInput(std::int64_t until) {
  for (;;) {
    const std::int64_t left = until - monotonicNow();
    if (left <= 0) return;
    if (SDL_WaitEventTimeout(nullptr, waitMillis(left))) return;
  }
}

void ModuleWindow::present() {
  SDL_Surface* out = SDL_GetWindowSurface(window_);
  if (!out) {
    surface_->takeDirty();
    return;
  }
  const bool fpsChanged = fps_ && fps_->update(monotonicNow());
  if (repaint_) {
    // After a change of size the window's buffer is new: all of the picture that fits, black
    // around it.
    repaint_ = false;
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    surface_->takeDirty();
    convertArea(
        *surface_, out,
        PixelRect{0, 0, std::min(out->w, surface_->width()), std::min(out->h, surface_->height())});
    if (fps_) fps_->draw(out);
    SDL_UpdateWindowSurface(window_);
    return;
  }
  convertChanges(*surface_, out, updates_);
  if (fps_) {
    if (!updates_.empty()) fps_->frameShown();
    // Drawn again over whatever changed beneath it.
    if (!updates_.empty() || fpsChanged) updates_.push_back(fps_->draw(out));
  }
  if (!updates_.empty())
    SDL_UpdateWindowSurfaceRects(window_, updates_.data(), int(updates_.size()));
}

void ModuleWindow::handlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    handle(event);
}

void ModuleWindow::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // the trial window's close
      endModule();
    case SDL_KEYDOWN:
      // Only the trial window gets keys; the host's windows are left to the host.
      if (event.key.keysym.sym == SDLK_q || event.key.keysym.sym == SDLK_ESCAPE) endModule();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          endModule();
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          resized_ = true;
          repaint_ = true;
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          // What the window showed is still in its buffer: show it again.
          if (!repaint_) SDL_UpdateWindowSurface(window_);
          return;
        default:
          return;
      }
    case SDL_SYSWMEVENT: {
      const XEvent& x = event.syswm.msg->msg.x11.event;
      if (x.type == DestroyNotify && x.xdestroywindow.window == windowId_) endModule();
      return;
    }
    default:
      return;
  }
}

}  // namespace stereo
