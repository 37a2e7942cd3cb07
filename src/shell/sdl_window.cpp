// Form1 over SDL2.
#include "shell/sdl_window.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/tick.hpp"
#include "shell/core_pointer.hpp"
#include "shell/core_present.hpp"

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

  // The whole screen: every monitor of it.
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
  if (screen.w <= 0 || screen.h <= 0) noDisplay();
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                 SDL_WINDOW_SKIP_TASKBAR;
  // Wayland has no override-redirect windows: there the compositor makes the window full screen.
  if (std::strcmp(driver, "wayland") == 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Form1", screen.x, screen.y, screen.w, screen.h, flags);
  if (!window_) noDisplay();
  SDL_StopTextInput();
  SDL_SetCursor(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR));

  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  surface_ = std::make_unique<FramebufferSurface>(w, h, kTwipsPerPixel);
  surface_->setBackgroundColor(rgb(0, 0, 0));
  surface_->setCosts(kOperationCosts);
  updates_.reserve(std::size_t(h / FramebufferSurface::kBlock + 1));

  // Hidden before the window first appears, so that the crosshair never flashes.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
  SDL_SetWindowMouseGrab(window_, SDL_TRUE);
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
  runTick(*state_, *surface_, *this);
  present();
}

void Form1::frameBoundary() {
  present();
  const std::int64_t due = pacer_.boundary(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  if (inYield_) {
    handlePendingEvents();
    waitHandlingEvents(due);
  } else {
    // Inside a surface operation: shown and paced, but input waits for the next yield. The wait
    // ends early when input arrives (left queued), so that yield handles it without delay; in a
    // long stretch without yields, input already waiting must not cut every later wait short.
    if (eventsDue_) {
      sleepUntil(due);
    } else {
      waitForInput(due);
      eventsDue_ = true;
    }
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

void Form1::waitForInput(std::int64_t until) {
  for (;;) {
    const std::int64_t left = until - monotonicNow();
    if (left <= 0) return;
    // With no event to fill in, SDL only waits and leaves what arrived in its queue.
    if (SDL_WaitEventTimeout(nullptr, waitMillis(left))) return;
  }
}

void Form1::present() {
  SDL_Surface* out = SDL_GetWindowSurface(window_);
  if (!out || out->w < surface_->width() || out->h < surface_->height()) {
    surface_->takeDirty();
    return;
  }
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  const SDL_PixelFormat* f = out->format;
  const PixelLayout layout{f->Rshift, f->Gshift, f->Bshift, f->Amask};
  const std::uint32_t* src = surface_->pixels();
  const int pitch = surface_->width();
  // Only the blocks that changed are converted; each row of blocks goes to the screen as one
  // rectangle spanning its changes.
  updates_.clear();
  const PixelRect all = surface_->takeDirtyRuns([&](const PixelRect& run) {
    if (f->BytesPerPixel == 4) {
      convertRect(src, pitch, out->pixels, out->pitch, run, layout);
    } else {
      convertOther(out, run);
    }
    if (!updates_.empty() && updates_.back().y == run.y0) {
      SDL_Rect& row = updates_.back();
      row.w = run.x1 - row.x;
    } else {
      updates_.push_back({run.x0, run.y0, run.x1 - run.x0, run.y1 - run.y0});
    }
  });
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  if (!all.empty()) SDL_UpdateWindowSurfaceRects(window_, updates_.data(), int(updates_.size()));
}

// Window formats other than 32 bits per pixel (rare): one pixel at a time through SDL.
void Form1::convertOther(SDL_Surface* out, const PixelRect& r) {
  const SDL_PixelFormat* f = out->format;
  for (int y = r.y0; y < r.y1; ++y) {
    const std::uint32_t* s = surface_->pixels() + std::size_t(y) * std::size_t(surface_->width());
    auto* row = static_cast<std::uint8_t*>(out->pixels) + std::size_t(y) * std::size_t(out->pitch);
    for (int x = r.x0; x < r.x1; ++x) {
      const Uint32 p = SDL_MapRGB(f, Uint8(s[x]), Uint8(s[x] >> 8), Uint8(s[x] >> 16));
      std::memcpy(row + std::size_t(x) * f->BytesPerPixel, &p, f->BytesPerPixel);
    }
  }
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
