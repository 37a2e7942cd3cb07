// The module's window over SDL2, with the few X11 calls that SDL leaves out for a window it did
// not make.
#include "shell/module_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
    : PacedWindow(options.scenes), target_(options.target) {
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
  // The first tick follows as soon as in the saver.
  startTicking();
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
  resizeSurface(w, h);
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

bool ModuleWindow::endsProgram(const SDL_Event& event) const {
  switch (event.type) {
    case SDL_QUIT:  // the trial window's close
      return true;
    case SDL_KEYDOWN:
      // Only the trial window gets keys; the host's windows are left to the host.
      return event.key.keysym.sym == SDLK_q || event.key.keysym.sym == SDLK_ESCAPE;
    case SDL_WINDOWEVENT:
      return event.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_SYSWMEVENT: {
      const XEvent& x = event.syswm.msg->msg.x11.event;
      return x.type == DestroyNotify && x.xdestroywindow.window == windowId_;
    }
    default:
      return false;
  }
}

void ModuleWindow::handle(const SDL_Event& event) {
  if (endsProgram(event)) endModule();
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // A new size is drawn from the next tick, which then comes at once.
          tickSoon();
          repaint_ = true;
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          // What the window showed is still in its buffer: show it again.
          if (!repaint_) SDL_UpdateWindowSurface(window_);
          return;
        default:
          return;
      }
    default:
      return;
  }
}

}  // namespace stereo
