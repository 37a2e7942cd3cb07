// Form1 over SDL2.
#include "shell/sdl_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "shell/core_pointer.hpp"
#include "shell/core_present.hpp"
#include "shell/x11_server_saver.hpp"

namespace stereo {

namespace {

[[noreturn]] void noDisplay() {
  std::fputs("stereosaver: no display to run on (DISPLAY or WAYLAND_DISPLAY is not usable)\n",
             stderr);
  SDL_Quit();
  std::exit(1);
}

int ignoreXError(Display*, XErrorEvent*) {
  return 0;
}

// The keys that SDL under X reports as pressed when the window takes the focus while they are
// merely held (Control and Alt still down from the shortcut that started the saver): no key press.
bool reportedWhenHeld(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Form1::Form1(std::vector<int> scenes) : PacedWindow(std::move(scenes)) {
  // Without a window manager as well as with one: an override-redirect window that grabs the
  // keyboard and the pointer, and a first click that counts.
  SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
  SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A request that fails because of a race with the server (a window that went away as a key
  // ended the program) is no reason to die with a message: the X library would exit(1) on it.
  // Losing the connection itself still ends the program, through the library's own handler.
  XSetErrorHandler(ignoreXError);
  // SIGINT, SIGTERM and SIGHUP are close requests, delivered by the saver's own signal thread.
  if (!startVideo(false)) noDisplay();
  const char* driver = SDL_GetCurrentVideoDriver();
  // Under X every key press the server delivers ends the saver, also one that SDL's record of held
  // keys would swallow: a key released while no window had the focus (as a key struck while the
  // window first appears can be) stays held in that record, and SDL then reports no further
  // press of it.
  keysFromServer_ = std::strcmp(driver, "x11") == 0;
  if (keysFromServer_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);

  // The whole screen: every monitor of it.
  const SDL_Rect screen = screenRect();
  if (screen.w <= 0 || screen.h <= 0) noDisplay();
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                 SDL_WINDOW_SKIP_TASKBAR;
  // Wayland has no override-redirect windows: there the compositor makes the window full screen.
  if (std::strcmp(driver, "wayland") == 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Form1", screen.x, screen.y, screen.w, screen.h, flags);
  if (!window_) noDisplay();
  windowRect_ = screen;
  SDL_StopTextInput();
  SDL_SetCursor(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR));

  fitSurface();

  // Hidden before the window first appears, so that the crosshair never flashes.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  // SDL takes the focus to revert to none, which leaves no window with the keyboard once the
  // saver has gone (without a window manager nothing gives it back): keys struck then, also by a
  // copy starting right after, would reach no one. Reverting to the window under the pointer is
  // the server's own default.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSetInputFocus(info.info.x11.display, info.info.x11.window, RevertToPointerRoot, CurrentTime);
    // The X server's blanking would hide the window once its timeout runs out.
    serverSaver_ = std::make_unique<X11ServerSaver>(info.info.x11.display);
  }
  SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
  SDL_SetWindowMouseGrab(window_, SDL_TRUE);
  // Black at load: the cleared buffer, all of it shown.
  surface_->clear();
  present();
  startTicking();
}

Form1::~Form1() = default;

std::int64_t Form1::nextRefresh() const {
  return serverSaver_ ? serverSaver_->nextDue() : kNever;
}

SDL_Rect Form1::screenRect() const {
  // SDL reads the monitors' layout once, at start-up; under X the root window is the screen as it
  // is now, also after a change of mode.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    Window root = None;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    Display* d = info.info.x11.display;
    if (XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &w, &h, &border, &depth)) {
      return {0, 0, int(w), int(h)};
    }
  }
  SDL_Rect screen{0, 0, 0, 0};
  for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(d, &bounds) != 0) continue;
    if (screen.w == 0) {
      screen = bounds;
    } else {
      SDL_UnionRect(&screen, &bounds, &screen);
    }
  }
  return screen;
}

void Form1::followScreen() {
  const SDL_Rect screen = screenRect();
  if (screen.w <= 0 || screen.h <= 0 || SDL_RectEquals(&screen, &windowRect_)) return;
  windowRect_ = screen;
  SDL_SetWindowPosition(window_, screen.x, screen.y);
  SDL_SetWindowSize(window_, screen.w, screen.h);
  SDL_RaiseWindow(window_);
  // The window's buffer is made anew at the new size: what is drawn so far goes into it at once.
  repaintAll_ = true;
  present();
}

void Form1::fitSurface() {
  const int w = windowRect_.w, h = windowRect_.h;
  if (!resizeSurface(w, h)) return;
  // The falling overlays' copy of the screen, at the size they will give it: taken now, the
  // memory a long run holds stays the same from its first minute on.
  state_->sizeScreenCopy(long(w) + 1, long(h) + 1);
  // Black until the tick's first dots; shown in full, as the window's buffer may be new too.
  surface_->clear();
  repaintAll_ = true;
}

void Form1::beforeTick() {
  // A change of screen size seen since the last tick: this tick draws at the new size.
  followScreen();
  fitSurface();
}

void Form1::present() {
  // Between ticks the loop comes here when the guard falls due; while a scene draws, every frame.
  if (serverSaver_ && monotonicNow() >= serverSaver_->nextDue()) serverSaver_->due();
  SDL_Surface* out = SDL_GetWindowSurface(window_);
  if (!out) {
    surface_->takeDirty();
    return;
  }
  // The window and the surface differ in size only for the rest of a tick in which the screen
  // changed size: what they share is shown.
  if (repaintAll_) {
    repaintAll_ = false;
    surface_->takeDirty();
    // A buffer larger than the surface is black beyond it until the next tick fills it.
    const int w = std::min(out->w, surface_->width()), h = std::min(out->h, surface_->height());
    if (out->w > w || out->h > h) SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    convertArea(*surface_, out, PixelRect{0, 0, w, h});
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // Only the blocks that changed are converted; each row of blocks goes to the screen as one
  // rectangle spanning its changes.
  convertChanges(*surface_, out, updates_);
  if (!updates_.empty())
    SDL_UpdateWindowSurfaceRects(window_, updates_.data(), int(updates_.size()));
}

bool Form1::endsProgram(const SDL_Event& event) const {
  switch (event.type) {
    case SDL_KEYDOWN:  // KeyDown: any key, modifiers included
      // Under X a real press of these comes as the server's KeyPress, below.
      return !(keysFromServer_ && reportedWhenHeld(event.key.keysym.sym));
    case SDL_MOUSEBUTTONDOWN:  // Click
    case SDL_QUIT:             // QueryUnload: a close request or SIGINT, SIGTERM, SIGHUP
      return true;
    case SDL_WINDOWEVENT:
      return event.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_SYSWMEVENT:
      return event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
             event.syswm.msg->msg.x11.event.type == KeyPress;
    default:
      return false;
  }
}

void Form1::handle(const SDL_Event& event) {
  if (endsProgram(event)) endProgram();
  switch (event.type) {
    case SDL_WINDOWEVENT:
      // A new size of the window's buffer: all of the surface goes into it, now, so that the
      // new buffer never shows what it held before, also while a picture stands.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        repaintAll_ = true;
        present();
      }
      // What the window showed is still in its buffer: show it again after an exposure. A change
      // of screen size shows up here too (SDL reports no event of its own for it).
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_UpdateWindowSurface(window_);
        followScreen();
      }
      return;
    case SDL_DISPLAYEVENT:
      followScreen();
      return;
    case SDL_MOUSEMOTION: {
      // MouseMove: the position in the surface's current unit.
      const ScaleMode unit = surface_->scaleMode();
      const double scale = unit == ScaleMode::twips ? kTwipsPerPixel : 1.0;
      if (mouseMoveEnds(state_->pointer, float(event.motion.x * scale),
                        float(event.motion.y * scale), unit, kTwipsPerPixel)) {
        endProgram();
      }
      return;
    }
    default:
      return;
  }
}

void Form1::endProgram() {
  SDL_ShowCursor(SDL_ENABLE);
  // Closes the window and releases the grabs before the process goes.
  SDL_Quit();
  _exit(0);
}

}  // namespace stereo
