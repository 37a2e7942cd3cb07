// The connection to the compositor, its globals, and the list of outputs the caller draws on.
#include "shell/wayland/session.hpp"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "shell/clock.hpp"
#include "shell/wayland/input.hpp"
#include "shell/wayland/output.hpp"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
// The word is a keyword in C++, so the macro must hold for the one include below it and be
// undefined straight after; left in force it would rename the namespaces this code opens.
#define namespace namespace_  // a parameter's name in the generated header
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-shell-client-protocol.h"

namespace stereo {

namespace {

// libwayland's own messages (the compositor's text of a protocol error among them) would go to
// stderr as lines of their own; the last one is kept for the session's one-line report instead.
std::string& lastLibraryMessage() {
  // A function-local static, made on first use and shared by the whole process, as the log handler
  // that fills it is too.
  static std::string message;
  return message;
}

// Each call replaces the text before it, so fail() quotes the newest message. Text past 511
// characters is cut by the fixed buffer, and the trailing line break is trimmed because the
// message ends up inside a one-line report.
void keepLibraryMessage(const char* format, va_list args) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  std::string& m = lastLibraryMessage();
  m = line;
  while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
    m.pop_back();
}

// Where libwayland looks for WAYLAND_DISPLAY, for the message when nothing answers there.
std::string socketPath() {
  // Follows the library's own lookup: an empty or unset name means wayland-0, an absolute path
  // stands as it is, and any other name lies in the runtime directory. With wayland-1 and
  // /run/user/1000 the result is /run/user/1000/wayland-1; without a runtime directory the
  // variable's name is printed in its place.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) name = "wayland-0";
  if (name[0] == '/') return name;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return std::string(dir ? dir : "$XDG_RUNTIME_DIR") + "/" + name;
}

}  // namespace

// Makes no connection; that is left to connect(), which can report why it failed. The toplevel
// role gets the overlay layer here too, but onGlobal binds no layer shell for it.
WaylandSession::WaylandSession(WaylandEvents& events, WaylandRole role)
    : events_(events),
      role_(role),
      layer_(role == WaylandRole::wallpaper ? WaylandLayer::background : WaylandLayer::overlay) {}

std::unique_ptr<WaylandSession> WaylandSession::open(WaylandEvents& events, std::string& reason,
                                                     WaylandRole role) {
  // The constructor is private, out of make_unique's reach. When connect() fails, the pointer
  // destroys the half-built session, which is why the destructor tests each global before letting
  // it go.
  std::unique_ptr<WaylandSession> s(new WaylandSession(events, role));
  if (!s->connect(reason)) return nullptr;
  return s;
}

bool WaylandSession::connect(std::string& reason) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* socket = std::getenv("WAYLAND_SOCKET");
  // Either variable is enough. With neither set the library would still try its default socket
  // name, so the session gives up before asking it.
  if ((!name || !*name) && (!socket || !*socket)) {
    reason = "WAYLAND_DISPLAY is not set";
    return false;
  }
  // Set before connecting, so that what the library says about a failed connection is kept as
  // well.
  wl_log_set_handler_client(keepLibraryMessage);
  globals_.display = wl_display_connect(nullptr);
  if (!globals_.display) {
    reason = socket && *socket ? "no Wayland compositor on WAYLAND_SOCKET"
                               : "no Wayland compositor at " + socketPath();
    if (errno) reason += std::string(": ") + std::strerror(errno);
    return false;
  }
  registry_ = wl_display_get_registry(globals_.display);
  // The library keeps a pointer to the listener rather than a copy, so it must outlive this call.
  // No global is bound yet: onGlobal runs only once the first roundtrip dispatches events.
  static const wl_registry_listener listener{onGlobal, onGlobalRemove};
  wl_registry_add_listener(registry_, &listener, this);
  // One deadline covers all three roundtrips together, so a slow compositor gets five seconds in
  // total, not five for each.
  const std::int64_t deadline = monotonicNow() + std::int64_t(kSetupSeconds) * 1'000'000'000;
  bool late = false;
  // A timeout leaves error_ empty, so its reason is worded here; any other failure has been
  // described by fail().
  const auto failed = [&] {
    reason = late ? "the Wayland compositor at " + socketPath() + " did not answer within " +
                        std::to_string(kSetupSeconds) + " s"
                  : error_;
    return false;
  };
  // The globals; then the outputs' descriptions, which put up the toplevels; then their first
  // configures, which give them their black buffers. After that the outputs are known.
  if (!roundtripBy(deadline, late)) return failed();
  const bool wallpaper = role_ == WaylandRole::wallpaper;
  // The first one lacking is the one reported. A saver is content with either shell; the toplevel
  // role never has a layer shell bound, so for it the last test amounts to requiring xdg_wm_base.
  const char* missing = !globals_.compositor ? "wl_compositor"
                        : !globals_.shm      ? "wl_shm"
                        : wallpaper && !globals_.layerShell
                            ? "zwlr_layer_shell_v1 (layer shell), which a wallpaper needs"
                        : !globals_.wmBase && !globals_.layerShell ? "xdg_wm_base (xdg-shell)"
                                                                   : nullptr;
  if (missing) {
    reason = std::string("the Wayland compositor offers no ") + missing;
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    // An event handler may have set failed_ without a text. fail() always returns false, so the
    // second half is true whenever failed_ is set, and calling it fills in error_ before failed()
    // reads it.
    if (!roundtripBy(deadline, late) || (failed_ && !fail())) return failed();
  }
  return true;
}

// The compositor handles requests in order, so once the sync callback sets done, the events it
// sent in answer to earlier requests have been dispatched too.
bool WaylandSession::roundtripBy(std::int64_t deadline, bool& late) {
  wl_display* d = globals_.display;
  bool done = false;
  wl_callback* callback = wl_display_sync(d);
  static const wl_callback_listener listener{
      [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback_add_listener(callback, &listener, &done);
  // wl_display_roundtrip's loop, with a poll that gives up at the deadline: a compositor that
  // never answers, or sends half a message, would hold it for ever.
  bool ok = true;
  while (ok && !done) {
    // Nonzero means events are already queued and no read may start. They are dispatched first,
    // which may itself set done. After a zero, each path must either read or cancel.
    if (wl_display_prepare_read(d) != 0) {
      ok = wl_display_dispatch_pending(d) >= 0;
      continue;
    }
    if (wl_display_flush(d) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(d);
      ok = false;
      break;
    }
    const std::int64_t left = deadline - monotonicNow();
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    // Rounds up to whole milliseconds: 1 ns left gives (1 + 999,999) / 1,000,000 = 1 ms, where
    // rounding down would give 0 and spin. With the deadline past, n is 0 without polling, the
    // same as a timeout.
    const int n = left > 0 ? poll(&p, 1, int((left + 999'999) / 1'000'000)) : 0;
    if (n <= 0) {
      wl_display_cancel_read(d);
      if (n < 0 && errno == EINTR) continue;
      late = n == 0;
      ok = false;
      break;
    }
    ok = wl_display_read_events(d) >= 0 && wl_display_dispatch_pending(d) >= 0;
  }
  // The listener writes to the local done, so the callback must not outlive this function, also
  // when no answer came.
  wl_callback_destroy(callback);
  // Lateness is not recorded as a failed connection; the caller learns of it through late alone.
  if (!ok && !late) fail();
  return ok;
}

// Seats and outputs go first, while the globals and the connection they were made from still
// exist. The final flush sends the destroy requests queued here before the socket closes.
WaylandSession::~WaylandSession() {
  seats_.clear();
  all_.clear();
  if (globals_.fractionalScale) wp_fractional_scale_manager_v1_destroy(globals_.fractionalScale);
  if (globals_.viewporter) wp_viewporter_destroy(globals_.viewporter);
  if (globals_.wmBase) xdg_wm_base_destroy(globals_.wmBase);
  if (globals_.layerShell) zwlr_layer_shell_v1_destroy(globals_.layerShell);
  if (globals_.xdgOutputs) zxdg_output_manager_v1_destroy(globals_.xdgOutputs);
  if (globals_.relativePointer) zwp_relative_pointer_manager_v1_destroy(globals_.relativePointer);
  if (globals_.shm) wl_shm_destroy(globals_.shm);
  if (globals_.compositor) wl_compositor_destroy(globals_.compositor);
  if (registry_) wl_registry_destroy(registry_);
  if (globals_.display) {
    wl_display_flush(globals_.display);
    wl_display_disconnect(globals_.display);
  }
}

// Runs for the globals present at the start and for those that appear later. Of each shared global
// the first is kept, while outputs and seats may be many. Versions are capped at what is handled
// here: a wl_compositor offered at 6 is bound at 4.
void WaylandSession::onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                              const char* interface, std::uint32_t version) {
  auto* self = static_cast<WaylandSession*>(data);
  WaylandGlobals& g = self->globals_;
  const std::string_view iface(interface);
  if (iface == wl_compositor_interface.name && !g.compositor) {
    // Version 3 for buffer scales, 4 for damage in buffer pixels.
    g.compositorVersion = std::min<std::uint32_t>(version, 4);
    g.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, g.compositorVersion));
  } else if (iface == wl_shm_interface.name && !g.shm) {
    g.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (iface == xdg_wm_base_interface.name && !g.wmBase) {
    g.wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface,
                                                          std::min<std::uint32_t>(version, 5)));
    static const xdg_wm_base_listener listener{onPing};
    xdg_wm_base_add_listener(g.wmBase, &listener, self);
  } else if (iface == wp_viewporter_interface.name && !g.viewporter) {
    g.viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  } else if (iface == wp_fractional_scale_manager_v1_interface.name && !g.fractionalScale) {
    g.fractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (iface == zwlr_layer_shell_v1_interface.name && !g.layerShell &&
             self->role_ != WaylandRole::toplevel) {
    g.layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
        registry, name, &zwlr_layer_shell_v1_interface, std::min<std::uint32_t>(version, 4)));
  } else if (iface == zwp_relative_pointer_manager_v1_interface.name && !g.relativePointer &&
             self->role_ != WaylandRole::wallpaper) {
    g.relativePointer = static_cast<zwp_relative_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
  } else if (iface == zxdg_output_manager_v1_interface.name && !g.xdgOutputs) {
    g.xdgOutputs = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
    // Outputs announced before this manager could not use it when they were made, so they are
    // asked now.
    for (auto& o : self->all_)
      o->describeLogically();
  } else if (iface == wl_output_interface.name) {
    // Outputs announced before the shell are put up once the first roundtrip has bound it:
    // their toplevels wait for the done that follows binding them.
    self->all_.push_back(std::make_unique<WaylandOutput>(*self, registry, name, version));
  } else if (iface == wl_seat_interface.name && self->role_ != WaylandRole::wallpaper) {
    // A wallpaper has no input: the cursor stays the compositor's, and nothing ends it.
    self->seats_.push_back(std::make_unique<WaylandSeat>(*self, registry, name, version));
  }
}

// The compositor gives only the global's number, so outputs are searched first, then seats; a
// number that belongs to neither changes nothing.
void WaylandSession::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* self = static_cast<WaylandSession*>(data);
  for (auto it = self->all_.begin(); it != self->all_.end(); ++it) {
    if ((*it)->id() != name) continue;
    // The seats must drop the surface while the output still exists, or they could be left with a
    // pointer to a destroyed one.
    for (auto& seat : self->seats_)
      seat->forget((*it)->surface());
    // ready_ holds plain pointers into all_, so relist() has to follow at once. The erase also
    // invalidates the iterator, hence the return.
    self->all_.erase(it);
    self->relist();
    return;
  }
  std::erase_if(self->seats_, [name](const auto& seat) { return seat->id() == name; });
}

// A client that leaves pings unanswered may be treated as hung.
void WaylandSession::onPing(void*, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}

// Rebuilds ready_ and infos_ together, so that index k means the same output in both. Call it
// after anything that alters an output's readiness or description.
void WaylandSession::relist() {
  std::vector<WaylandOutput*> ready;
  for (auto& o : all_) {
    if (o->ready()) ready.push_back(o.get());
  }
  std::vector<WaylandOutputInfo> infos;
  infos.reserve(ready.size());
  for (WaylandOutput* o : ready)
    infos.push_back(o->info());
  const auto same = [](const WaylandOutputInfo& a, const WaylandOutputInfo& b) {
    return a.id == b.id && a.name == b.name && a.width == b.width && a.height == b.height &&
           a.widthMm == b.widthMm && a.heightMm == b.heightMm && a.scale == b.scale &&
           a.logicalX == b.logicalX && a.logicalY == b.logicalY &&
           a.logicalWidth == b.logicalWidth && a.logicalHeight == b.logicalHeight &&
           a.surfaceWidth == b.surfaceWidth && a.surfaceHeight == b.surfaceHeight;
  };
  // Sizes are compared first, since std::equal would otherwise read past the end of a shorter
  // infos_.
  const bool changed = infos.size() != infos_.size() ||
                       !std::equal(infos.begin(), infos.end(), infos_.begin(), same);
  ready_ = std::move(ready);
  infos_ = std::move(infos);
  if (changed) {
    ++layout_;
    for (const auto& seat : seats_)
      seat->hideCursorAgain();
  }
}

// Searches the ready outputs only; for another surface it returns false and leaves index and scale
// untouched.
bool WaylandSession::locate(wl_surface* surface, std::size_t& index, double& scale) const {
  for (std::size_t k = 0; k < ready_.size(); ++k) {
    if (ready_[k]->surface() == surface) {
      index = k;
      scale = ready_[k]->pixelsPerUnit();
      return true;
    }
  }
  return false;
}

// An index out of range gives null without counting as a refusal; only an output that has no
// canvas to give does.
const WaylandCanvas* WaylandSession::canvas(std::size_t k) {
  if (k >= ready_.size()) return nullptr;
  const WaylandCanvas* c = ready_[k]->canvas();
  if (!c) ++figures_.refusals;
  return c;
}

void WaylandSession::damage(std::size_t k, int x, int y, int w, int h) {
  if (k < ready_.size()) ready_[k]->damage(x, y, w, h);
}

void WaylandSession::commit(std::size_t k) {
  if (k >= ready_.size()) return;
  ready_[k]->commit();
  ++figures_.commits;
}

void WaylandSession::setHidden(std::size_t k, bool hidden) {
  if (k < ready_.size()) ready_[k]->setHidden(hidden);
}

// Counts over all_ rather than ready_, so buffers of outputs not listed to the caller are
// included.
std::size_t WaylandSession::buffers() const {
  std::size_t n = 0;
  for (const auto& o : all_)
    n += o->buffers();
  return n;
}

int WaylandSession::fd() const {
  return wl_display_get_fd(globals_.display);
}

// Takes one round of what has arrived: queued events, a read if the socket has data, then the
// events that read queued.
bool WaylandSession::dispatch() {
  if (failed_) return false;
  wl_display* d = globals_.display;
  // What an earlier read queued is handled first; only then may this thread read.
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) return fail();
  }
  pollfd p{wl_display_get_fd(d), POLLIN, 0};
  // A zero timeout only asks whether data is there. If not, the announced read must be cancelled,
  // or other readers of the display would wait for it.
  if (poll(&p, 1, 0) > 0) {
    if (wl_display_read_events(d) < 0) return fail();
  } else {
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0) return fail();
  // Done here rather than in the close event's handler, because it makes a roundtrip that
  // dispatches events itself.
  if (closedPending_) settleClosed();
  for (auto& o : all_)
    o->sweep();
  // A buffer that could not be had fails the session from inside an event.
  return !failed_;
}

bool WaylandSession::flush() {
  if (failed_) return false;
  if (wl_display_flush(globals_.display) < 0) {
    // EAGAIN means the socket is full, not broken: the rest stays queued, and the call still
    // succeeds with wantsWrite_ set.
    if (errno != EAGAIN) return fail();
    wantsWrite_ = true;
    return true;
  }
  wantsWrite_ = false;
  return true;
}

// Only marks the closure; dispatch() decides later what it meant.
void WaylandSession::surfaceClosed(wl_surface* surface) {
  for (auto& seat : seats_)
    seat->forget(surface);
  closedPending_ = true;
}

void WaylandSession::settleClosed() {
  // A compositor closes an output's layer surfaces as that output goes, and removes the output in
  // the same breath; after a roundtrip every output still here whose surface was closed is one
  // the compositor took the picture off on purpose.
  closedPending_ = false;
  if (wl_display_roundtrip(globals_.display) < 0) {
    fail();
    return;
  }
  // Outputs removed during the roundtrip have left all_ through onGlobalRemove, so only those that
  // stayed are tested.
  if (std::any_of(all_.begin(), all_.end(), [](const auto& o) { return o->closed(); }))
    events_.closeRequested();
}

// Sums and counts are kept apart, so the mean is frameDelaySum over frames: delays of 4 ms and 8
// ms give 12 / 2 = 6 ms, with 8 ms as the maximum.
void WaylandSession::noteFrame(std::int64_t delay, bool stillHeld) {
  ++figures_.frames;
  if (stillHeld) ++figures_.heldAfterFrame;
  figures_.frameDelaySum += delay;
  figures_.frameDelayMax = std::max(figures_.frameDelayMax, delay);
}

void WaylandSession::noteRelease(std::int64_t delay) {
  ++figures_.releases;
  figures_.releaseDelaySum += delay;
  figures_.releaseDelayMax = std::max(figures_.releaseDelayMax, delay);
}

bool WaylandSession::fail() {
  // The first recorded cause stands, since later calls would only report its consequences. With
  // failed_ set but no text yet, it goes on to find one.
  if (failed_ && !error_.empty()) return false;
  failed_ = true;
  const int code = wl_display_get_error(globals_.display);
  if (code == EPROTO) {
    const wl_interface* iface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t what = wl_display_get_protocol_error(globals_.display, &iface, &id);
    // libwayland's line names the object, the code and the compositor's words.
    error_ = lastLibraryMessage().empty()
                 ? "Wayland protocol error " + std::to_string(what) + " on " +
                       (iface ? iface->name : "an object") + "@" + std::to_string(id)
                 : "Wayland protocol error: " + lastLibraryMessage();
  } else {
    // Any code but EPROTO counts as a lost connection. When the library has recorded none, the
    // code is 0 and EPIPE supplies the wording.
    gone_ = true;
    error_ = std::string("lost the connection to the Wayland compositor: ") +
             std::strerror(code ? code : EPIPE);
  }
  return false;
}

}  // namespace stereo
