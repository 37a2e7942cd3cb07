// One wl_seat: its keyboard and pointer, made and released as its capabilities come and go, and
// the presses and moves that reach the caller. No keymap is read: any key press counts the same.
#pragma once

#include <wayland-client.h>

#include <cstdint>

struct zwp_relative_pointer_v1;

namespace stereo {

class WaylandSession;

class WaylandSeat {
 public:
  WaylandSeat(WaylandSession& session, wl_registry* registry, std::uint32_t id,
              std::uint32_t version);
  ~WaylandSeat();
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;

  std::uint32_t id() const { return id_; }
  // The cursor hidden again where the pointer is on one of ours: a compositor may put its own
  // back when an output comes or goes (sway does), sending no new enter.
  void hideCursorAgain();
  // The surface is going away: the pointer is on none of ours until it enters one again.
  void forget(wl_surface* surface) {
    if (pointerFocus_ == surface) pointerFocus_ = nullptr;
  }

 private:
  static void onCapabilities(void* data, wl_seat*, std::uint32_t caps);
  static void onName(void* data, wl_seat*, const char* name);

  static void onKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                       std::uint32_t size);
  static void onKeyboardEnter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*,
                              wl_array* keys);
  static void onKeyboardLeave(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*);
  static void onKey(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time,
                    std::uint32_t key, std::uint32_t state);
  static void onModifiers(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t depressed,
                          std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  static void onRepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay);

  static void onPointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                             wl_fixed_t x, wl_fixed_t y);
  static void onPointerLeave(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface);
  static void onMotion(void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y);
  static void onButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time,
                       std::uint32_t button, std::uint32_t state);
  static void onAxis(void* data, wl_pointer*, std::uint32_t time, std::uint32_t axis,
                     wl_fixed_t value);
  static void onFrame(void* data, wl_pointer*);
  static void onAxisSource(void* data, wl_pointer*, std::uint32_t source);
  static void onAxisStop(void* data, wl_pointer*, std::uint32_t time, std::uint32_t axis);
  static void onAxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete);
  static void onAxisValue120(void* data, wl_pointer*, std::uint32_t axis, std::int32_t value);

  static void onRelativeMotion(void* data, zwp_relative_pointer_v1*, std::uint32_t timeHigh,
                               std::uint32_t timeLow, wl_fixed_t dx, wl_fixed_t dy,
                               wl_fixed_t dxRaw, wl_fixed_t dyRaw);

  void releaseKeyboard();
  void releasePointer();
  // The pointer's position reported to the caller as (output, x, y) in buffer pixels.
  enum class Report { entered, moved };
  void reportPosition(Report report, wl_fixed_t x, wl_fixed_t y, double dx = 0, double dy = 0);

  WaylandSession& session_;
  std::uint32_t id_;
  std::uint32_t version_;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  zwp_relative_pointer_v1* relative_ = nullptr;
  wl_surface* pointerFocus_ = nullptr;
  std::uint32_t enterSerial_ = 0;  // of the pointer's last enter on one of ours
  // Within one pointer frame (version 5 on): the motion, and the pointer's own move with it.
  bool frameMotion_ = false, frameRelative_ = false;
  wl_fixed_t motionX_ = 0, motionY_ = 0;
  double relativeX_ = 0, relativeY_ = 0;
  // No motion has come since the last enter.
  bool sinceEnter_ = false;
};

}  // namespace stereo
