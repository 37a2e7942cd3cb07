// Seats, keyboards and pointers.
#include "shell/wayland/input.hpp"

#include <unistd.h>

#include <algorithm>

#include "relative-pointer-unstable-v1-client-protocol.h"
#include "shell/wayland/session.hpp"

namespace stereo {

WaylandSeat::WaylandSeat(WaylandSession& session, wl_registry* registry, std::uint32_t id,
                         std::uint32_t version)
    : session_(session), id_(id), version_(std::min<std::uint32_t>(version, 7)) {
  seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, version_));
  static const wl_seat_listener listener{onCapabilities, onName};
  wl_seat_add_listener(seat_, &listener, this);
}

WaylandSeat::~WaylandSeat() {
  releaseKeyboard();
  releasePointer();
  if (version_ >= 5) {
    wl_seat_release(seat_);
  } else {
    wl_seat_destroy(seat_);
  }
}

void WaylandSeat::onCapabilities(void* data, wl_seat*, std::uint32_t caps) {
  auto* self = static_cast<WaylandSeat*>(data);
  // A keyboard that comes and goes (a virtual one, a docked laptop) is made and released here,
  // every time: nothing about it outlives its capability.
  const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (keyboard && !self->keyboard_) {
    self->keyboard_ = wl_seat_get_keyboard(self->seat_);
    static const wl_keyboard_listener listener{
        onKeymap, onKeyboardEnter, onKeyboardLeave, onKey, onModifiers, onRepeatInfo,
    };
    wl_keyboard_add_listener(self->keyboard_, &listener, self);
  } else if (!keyboard && self->keyboard_) {
    self->releaseKeyboard();
  }
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  if (pointer && !self->pointer_) {
    self->pointer_ = wl_seat_get_pointer(self->seat_);
    static const wl_pointer_listener listener{
        onPointerEnter, onPointerLeave, onMotion,   onButton,       onAxis,
        onFrame,        onAxisSource,   onAxisStop, onAxisDiscrete, onAxisValue120,
    };
    wl_pointer_add_listener(self->pointer_, &listener, self);
    const WaylandGlobals& g = self->session_.globals_;
    // Without frames a motion cannot be told to go with a move of the pointer's own.
    if (g.relativePointer && self->version_ >= 5) {
      self->relative_ =
          zwp_relative_pointer_manager_v1_get_relative_pointer(g.relativePointer, self->pointer_);
      static const zwp_relative_pointer_v1_listener relativeListener{onRelativeMotion};
      zwp_relative_pointer_v1_add_listener(self->relative_, &relativeListener, self);
    }
  } else if (!pointer && self->pointer_) {
    self->releasePointer();
  }
}

void WaylandSeat::onName(void*, wl_seat*, const char*) {}

void WaylandSeat::releaseKeyboard() {
  if (!keyboard_) return;
  if (version_ >= 3) {
    wl_keyboard_release(keyboard_);
  } else {
    wl_keyboard_destroy(keyboard_);
  }
  keyboard_ = nullptr;
}

void WaylandSeat::releasePointer() {
  if (!pointer_) return;
  if (relative_) zwp_relative_pointer_v1_destroy(relative_);
  relative_ = nullptr;
  if (version_ >= 3) {
    wl_pointer_release(pointer_);
  } else {
    wl_pointer_destroy(pointer_);
  }
  pointer_ = nullptr;
  pointerFocus_ = nullptr;
}

void WaylandSeat::onKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
  // Which key it was does not matter: the keymap is never read.
  close(fd);
}

void WaylandSeat::onKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
  // The keys listed are held, not pressed: a shortcut that started the saver does not end it.
}

void WaylandSeat::onKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}

void WaylandSeat::onKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                        std::uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
    static_cast<WaylandSeat*>(data)->session_.events_.keyPressed(key);
}

void WaylandSeat::onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                              std::uint32_t, std::uint32_t) {}

void WaylandSeat::onRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

void WaylandSeat::onPointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial,
                                 wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<WaylandSeat*>(data);
  // No cursor on our surfaces, on every enter: the compositor shows its own until told.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  self->pointerFocus_ = surface;
  self->enterSerial_ = serial;
  self->sinceEnter_ = true;
  self->frameMotion_ = self->frameRelative_ = false;
  self->relativeX_ = self->relativeY_ = 0;
  self->reportPosition(Report::entered, x, y);
}

void WaylandSeat::hideCursorAgain() {
  if (pointer_ && pointerFocus_) wl_pointer_set_cursor(pointer_, enterSerial_, nullptr, 0, 0);
}

void WaylandSeat::onPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
  auto* self = static_cast<WaylandSeat*>(data);
  std::size_t index = 0;
  double scale = 1;
  if (surface && self->session_.locate(surface, index, scale))
    self->session_.events_.pointerLeft(index);
  self->pointerFocus_ = nullptr;
}

void WaylandSeat::onMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<WaylandSeat*>(data);
  if (self->version_ < 5) {
    self->reportPosition(Report::moved, x, y);
    return;
  }
  // Reported with the frame, which also carries the pointer's own move.
  self->frameMotion_ = true;
  self->motionX_ = x;
  self->motionY_ = y;
}

void WaylandSeat::onRelativeMotion(void* data, zwp_relative_pointer_v1*, std::uint32_t,
                                   std::uint32_t, wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t,
                                   wl_fixed_t) {
  auto* self = static_cast<WaylandSeat*>(data);
  self->frameRelative_ = true;
  self->relativeX_ += wl_fixed_to_double(dx);
  self->relativeY_ += wl_fixed_to_double(dy);
}

void WaylandSeat::onFrame(void* data, wl_pointer*) {
  auto* self = static_cast<WaylandSeat*>(data);
  if (self->frameMotion_) {
    // Some compositors (mutter) send no enter to a surface that appears under a resting pointer:
    // it comes with the pointer's first move, at the spot that move ended on, so that the move
    // itself is never seen and a flick from rest would not count. The first motion after an
    // enter, where the pointer's own move comes with it, is reported from the spot it started
    // from first. That is the device's move as the compositor made it, no longer: a small move
    // stays small, and where the enter's position was true (wlroots, KWin) it is that spot.
    const bool from = self->sinceEnter_ && self->frameRelative_;
    self->reportPosition(Report::moved, self->motionX_, self->motionY_, from ? self->relativeX_ : 0,
                         from ? self->relativeY_ : 0);
    self->sinceEnter_ = false;
  }
  self->frameMotion_ = self->frameRelative_ = false;
  self->relativeX_ = self->relativeY_ = 0;
}

void WaylandSeat::reportPosition(Report report, wl_fixed_t x, wl_fixed_t y, double dx, double dy) {
  std::size_t index = 0;
  double scale = 1;
  // A surface destroyed since (an output that went) comes as null; one not ours is not found.
  if (!pointerFocus_ || !session_.locate(pointerFocus_, index, scale)) return;
  const double bx = wl_fixed_to_double(x) * scale, by = wl_fixed_to_double(y) * scale;
  if (dx != 0 || dy != 0) session_.events_.pointerMoved(index, bx - dx * scale, by - dy * scale);
  if (report == Report::entered) {
    session_.events_.pointerEntered(index, bx, by);
  } else {
    session_.events_.pointerMoved(index, bx, by);
  }
}

void WaylandSeat::onButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t,
                           std::uint32_t button, std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED)
    static_cast<WaylandSeat*>(data)->session_.events_.buttonPressed(button);
}

void WaylandSeat::onAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void WaylandSeat::onAxisSource(void*, wl_pointer*, std::uint32_t) {}
void WaylandSeat::onAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void WaylandSeat::onAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void WaylandSeat::onAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

}  // namespace stereo
