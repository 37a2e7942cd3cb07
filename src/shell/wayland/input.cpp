// Seats, keyboards and pointers.
#include "shell/wayland/input.hpp"

#include <unistd.h>

#include <algorithm>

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
  static_cast<WaylandSeat*>(data)->reportPosition(Report::moved, x, y);
}

void WaylandSeat::reportPosition(Report report, wl_fixed_t x, wl_fixed_t y) {
  std::size_t index = 0;
  double scale = 1;
  // A surface destroyed since (an output that went) comes as null; one not ours is not found.
  if (!pointerFocus_ || !session_.locate(pointerFocus_, index, scale)) return;
  const double bx = wl_fixed_to_double(x) * scale, by = wl_fixed_to_double(y) * scale;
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
void WaylandSeat::onFrame(void*, wl_pointer*) {}
void WaylandSeat::onAxisSource(void*, wl_pointer*, std::uint32_t) {}
void WaylandSeat::onAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void WaylandSeat::onAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void WaylandSeat::onAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

}  // namespace stereo
