// SDL start-up, clock and surface conversion shared by the saver window and the module.
#include "shell/sdl_common.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "shell/core_present.hpp"

namespace stereo {

std::int64_t monotonicNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleepUntil(std::int64_t until) {
  const timespec t{time_t(until / 1'000'000'000), long(until % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

int waitMillis(std::int64_t left) {
  return int(std::clamp<std::int64_t>((left + 999'999) / 1'000'000, 1, 1'000'000));
}

bool startVideo(bool x11Only) {
  // SDL's defaults suit games: a screen saver must let the system's idle timer run, must not send
  // every update through OpenGL, and must not minimise when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SIGINT, SIGTERM and SIGHUP are the program's own business, not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only the drivers of a display that is named: trying the others prints their own complaints.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland && !x11Only;
  if (!hasX11 && !hasWayland) return false;
  if (hasX11 != hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 ? "x11" : "wayland");
  // The video subsystem alone: joystick support would make the event wait poll every millisecond.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver &&
         (std::strcmp(driver, "x11") == 0 || (!x11Only && std::strcmp(driver, "wayland") == 0));
}

namespace {

// Window formats other than 32 bits per pixel (rare): one pixel at a time through SDL.
void convertOther(const FramebufferSurface& surface, SDL_Surface* out, const PixelRect& r) {
  const SDL_PixelFormat* f = out->format;
  for (int y = r.y0; y < r.y1; ++y) {
    auto* row = static_cast<std::uint8_t*>(out->pixels) + std::size_t(y) * std::size_t(out->pitch);
    for (int x = r.x0; x < r.x1; ++x) {
      const std::uint32_t c = std::uint32_t(surface.pixel(x, y));
      const Uint32 p = SDL_MapRGB(f, Uint8(c), Uint8(c >> 8), Uint8(c >> 16));
      std::memcpy(row + std::size_t(x) * f->BytesPerPixel, &p, f->BytesPerPixel);
    }
  }
}

// The table of window pixels for the one window there is; it follows the surface's codes and
// starts afresh when the window's format changes.
ColourLut& lutFor(const SDL_PixelFormat* f) {
  static ColourLut lut;
  const PixelLayout layout{f->Rshift, f->Gshift, f->Bshift, f->Amask};
  if (!(lut.layout() == layout)) lut = ColourLut(layout);
  return lut;
}

}  // namespace

void convertArea(const FramebufferSurface& surface, SDL_Surface* out, const PixelRect& r) {
  if (r.empty()) return;
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  const SDL_PixelFormat* f = out->format;
  if (f->BytesPerPixel == 4) {
    convertRect(surface, r, out->pixels, out->pitch, lutFor(f));
  } else {
    convertOther(surface, out, r);
  }
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
}

void convertChanges(FramebufferSurface& surface, SDL_Surface* out, std::vector<SDL_Rect>& rows) {
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  const SDL_PixelFormat* f = out->format;
  ColourLut& lut = lutFor(f);
  rows.clear();
  surface.takeDirtyRuns([&](PixelRect run) {
    // A window that shrank since the surface was made shows the part that still fits.
    run.x1 = std::min(run.x1, out->w);
    run.y1 = std::min(run.y1, out->h);
    if (run.empty()) return;
    if (f->BytesPerPixel == 4) {
      convertRect(surface, run, out->pixels, out->pitch, lut);
    } else {
      convertOther(surface, out, run);
    }
    if (!rows.empty() && rows.back().y == run.y0) {
      SDL_Rect& row = rows.back();
      row.w = run.x1 - row.x;
    } else {
      rows.push_back({run.x0, run.y0, run.x1 - run.x0, run.y1 - run.y0});
    }
  });
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
}

}  // namespace stereo
