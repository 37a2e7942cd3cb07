// What the SDL front ends share: starting SDL's video, the clock and waits of their pacing, and
// converting the surface's changed blocks for a window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "shell/framebuffer_surface.hpp"

namespace stereo {

// Monotonic wall-clock time in nanoseconds.
std::int64_t monotonicNow();

// Sleeps until the monotonic time `until`, however often a signal interrupts.
void sleepUntil(std::int64_t until);

// Milliseconds to wait for `left` nanoseconds, at least 1 so that the wait blocks.
int waitMillis(std::int64_t left);

// Sets the hints every front end needs, picks the driver of the display that is named (the X11
// driver alone when x11Only) and starts SDL's video. False when there is no usable display.
bool startVideo(bool x11Only);

// Converts into `out` the blocks of `surface` that changed since the last call (forgetting them)
// and lists in `rows` one rectangle per row of blocks, spanning its changes. What lies beyond the
// size of `out` is left out.
void convertChanges(FramebufferSurface& surface, SDL_Surface* out, std::vector<SDL_Rect>& rows);

// Converts the rectangle r of `surface` into `out`; r must lie inside both.
void convertArea(const FramebufferSurface& surface, SDL_Surface* out, const PixelRect& r);

}  // namespace stereo
