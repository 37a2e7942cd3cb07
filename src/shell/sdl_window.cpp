// Form1 over SDL2.
#include "shell/sdl_window.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/tick.hpp"
#include "shell/core_pointer.hpp"

namespace stereo {

std::int64_t monotonicNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

namespace {

[[noreturn]] void noDisplay() {
  std::fputs("stereosaver: no display to run on (DISPLAY or WAYLAND_DISPLAY is not usable)\n",
             stderr);
  SDL_Quit();
  std::exit(1);
}

void sleepUntil(std::int64_t until) {
  const timespec t{time_t(until / 1'000'000'000), long(until % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// Milliseconds to wait for `left` nanoseconds, at least 1 so that the wait blocks.
int waitMillis(std::int64_t left) {
  return int(std::clamp<std::int64_t>((left + 999'999) / 1'000'000, 1, 1'000'000));
}

}  // namespace

Form1::Form1(const SingleInstance& instance)
    : instance_(instance), state_(std::make_unique<SaverState>()) {
  // SDL's defaults suit games: a screen saver must let the system's idle timer run, must not send
  // every update through OpenGL, and must not minimise when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Without a window manager as well as with one: an override-redirect window that grabs the
  // keyboard and the pointer, and a first click that counts.
  SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
  SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SIGINT, SIGTERM and SIGHUP are close requests, delivered by the saver's own signal thread.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only the drivers of a display that is named: trying the others prints their own complaints.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
  if (!hasX11 && !hasWayland) noDisplay();
  if (hasX11 != hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 ? "x11" : "wayland");
  // The video subsystem alone: joystick support would make the event wait poll every millisecond.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) noDisplay();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    noDisplay();
  }

  SDL_Rect screen{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(0, &screen) != 0 || screen.w <= 0 || screen.h <= 0) noDisplay();
  window_ = SDL_CreateWindow("Form1", screen.x, screen.y, screen.w, screen.h,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                 SDL_WINDOW_SKIP_TASKBAR);
  if (!window_) noDisplay();
  SDL_StopTextInput();
  SDL_SetCursor(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR));

  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  surface_ = std::make_unique<FramebufferSurface>(w, h, kTwipsPerPixel);
  surface_->setBackgroundColor(rgb(0, 0, 0));
  surface_->setCosts(kOperationCosts);

  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
  SDL_SetWindowMouseGrab(window_, SDL_TRUE);
  SDL_ShowCursor(SDL_DISABLE);
  // Black at load: the cleared buffer, all of it shown.
  surface_->clear();
  present();

  pacer_.restart(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  // Timer1's first period.
  nextTick_ = monotonicNow() + 10'000'000;
}

void Form1::rearmTimer(int milliseconds) {
  nextTick_ = monotonicNow() + std::int64_t(milliseconds) * 1'000'000;
}

std::uint32_t Form1::randomSeed() {
  const auto t = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  return std::uint32_t(t ^ (t >> 32));
}

void Form1::run() {
  for (;;) {
    const std::int64_t left = nextTick_ - monotonicNow();
    if (left <= 0) {
      runTickNow();
      continue;
    }
    // Blocked until input or Timer1's expiry: nothing runs while a finished picture stands.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMillis(left))) {
      handle(event);
      handlePendingEvents();
    }
  }
}

void Form1::runTickNow() {
  instance_.dropCheckers();
  pacer_.restart(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  // An expiry that falls due while the tick runs is deferred to the loop above: ticks never nest.
  const TickResult result = runTick(*state_, *surface_, *this);
  present();
  // A scene that is not built yet would leave the screen black until the next expiry; the next
  // tick follows at once instead.
  if (!result.drawn) rearmTimer(10);
}

void Form1::frameBoundary() {
  present();
  const std::int64_t due = pacer_.boundary(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  if (inYield_) {
    handlePendingEvents();
    waitHandlingEvents(due);
  } else {
    // A stretch that never yields: shown and paced, its input handled at the next yield.
    sleepUntil(due);
    eventsDue_ = true;
  }
}

void Form1::waitHandlingEvents(std::int64_t until) {
  for (;;) {
    const std::int64_t left = until - monotonicNow();
    if (left <= 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMillis(left))) handle(event);
  }
}

void Form1::present() {
  const PixelRect r = surface_->takeDirty();
  if (r.empty()) return;
  SDL_Surface* out = SDL_GetWindowSurface(window_);
  if (!out) return;
  const int x0 = r.x0, y0 = r.y0;
  const int x1 = std::min(r.x1, out->w), y1 = std::min(r.y1, out->h);
  if (x0 >= x1 || y0 >= y1) return;
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  const SDL_PixelFormat* f = out->format;
  const std::uint32_t* src = surface_->pixels();
  const int srcPitch = surface_->width();
  if (f->BytesPerPixel == 4) {
    // Colour values are red + 256 * green + 65536 * blue; move each channel to where the
    // window's format keeps it.
    const int rs = f->Rshift, gs = f->Gshift, bs = f->Bshift;
    const std::uint32_t alpha = f->Amask;
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* s = src + std::size_t(y) * std::size_t(srcPitch);
      auto* d = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out->pixels) +
                                                 std::size_t(y) * std::size_t(out->pitch));
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t c = s[x];
        d[x] =
            ((c & 0xffu) << rs) | (((c >> 8) & 0xffu) << gs) | (((c >> 16) & 0xffu) << bs) | alpha;
      }
    }
  } else {
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* s = src + std::size_t(y) * std::size_t(srcPitch);
      auto* row =
          static_cast<std::uint8_t*>(out->pixels) + std::size_t(y) * std::size_t(out->pitch);
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t c = s[x];
        const Uint32 p = SDL_MapRGB(f, Uint8(c), Uint8(c >> 8), Uint8(c >> 16));
        std::memcpy(row + std::size_t(x) * f->BytesPerPixel, &p, f->BytesPerPixel);
      }
    }
  }
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
  SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

void Form1::handlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    handle(event);
}

void Form1::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:          // KeyDown: any key, modifiers included
    case SDL_MOUSEBUTTONDOWN:  // Click
    case SDL_QUIT:             // QueryUnload: a close request or SIGINT, SIGTERM, SIGHUP
      endProgram();
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) endProgram();
      // What the window showed is still in its buffer: show it again after an exposure.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window_);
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
