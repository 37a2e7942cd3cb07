// The saver's surfaces on Wayland: one black surface over every output (a layer of the desktop
// where the compositor offers the layer shell, else a fullscreen toplevel), a shared-memory
// canvas for each, and the input that ends the saver, straight over libwayland-client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/wayland/layer_surface.hpp"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_surface;
struct xdg_wm_base;
struct wp_viewporter;
struct zxdg_output_manager_v1;
struct wp_fractional_scale_manager_v1;
struct zwlr_layer_shell_v1;
struct zwp_relative_pointer_manager_v1;

namespace stereo {

class WaylandOutput;
class WaylandSeat;

// One output as the caller sees it: what is drawn on it is `width` by `height` buffer pixels,
// the output's real pixels also on a HiDPI output, at integer and fractional scales alike (scale
// 1.5: a buffer one and a half times the logical size, which the compositor shows unresampled).
struct WaylandOutputInfo {
  std::uint32_t id = 0;  // the wl_output global's name, the same for as long as the output lives
  std::string name;      // the compositor's name for it ("HEADLESS-1", "DP-2"), else make and model
  int width = 0, height = 0;
  int widthMm = 0, heightMm = 0;  // physical size, 0 when unknown
  double scale = 1;               // buffer pixels per logical pixel: the desktop's scale
  // Where the output lies in the desktop, in logical pixels (xdg-output; sizes 0 when unknown),
  // and the logical size the compositor gave its surface: larger where it spans several outputs.
  int logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
  int surfaceWidth = 0, surfaceHeight = 0;
};

// An output's buffer to draw into: XRGB8888 (0x00RRGGBB), `pitch` bytes per row.
struct WaylandCanvas {
  std::uint32_t* pixels = nullptr;
  int pitch = 0, width = 0, height = 0;
};

// What the session reports from dispatch(). Outputs are indices into outputs() as it is at the
// time of the call; pointer positions are in that output's buffer pixels.
class WaylandEvents {
 public:
  virtual void keyPressed(std::uint32_t key) = 0;  // evdev key code, any key, modifiers too
  virtual void buttonPressed(std::uint32_t button) = 0;
  virtual void pointerEntered(std::size_t output, double x, double y) = 0;
  virtual void pointerMoved(std::size_t output, double x, double y) = 0;
  virtual void pointerLeft(std::size_t output) = 0;
  // xdg_toplevel.close on any of our surfaces, or the compositor took a layer surface away from
  // an output that stays.
  virtual void closeRequested() = 0;

 protected:
  ~WaylandEvents() = default;
};

// Globals shared by the outputs and the seats.
struct WaylandGlobals {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  // Optional: with them a buffer has exactly the output's pixels at any scale.
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale = nullptr;
  // Layer surfaces instead of toplevels, where offered.
  zwlr_layer_shell_v1* layerShell = nullptr;
  // Optional: the pointer's own moves, for a first report with no position before it.
  zwp_relative_pointer_manager_v1* relativePointer = nullptr;
  // Optional: where outputs lie in the desktop.
  zxdg_output_manager_v1* xdgOutputs = nullptr;
};

// What the surfaces are: the saver's, over everything but a lock screen (layer surfaces on the
// overlay layer, else fullscreen toplevels), the cursor hidden and input reported; the saver's as
// fullscreen toplevels also where layers are offered (what compositors without them get); or a
// wallpaper's, under every window (layer surfaces on the background layer, nothing else will
// do), with no input of its own at all.
enum class WaylandRole { saver, toplevel, wallpaper };

class WaylandSession {
 public:
  // How long the compositor may take to answer while the session is set up.
  static constexpr int kSetupSeconds = 5;

  // Connects to the compositor that WAYLAND_DISPLAY names (a name in XDG_RUNTIME_DIR or an
  // absolute path, or the socket WAYLAND_SOCKET hands over), binds its globals and puts a black
  // surface on every output. Null, with a one-line reason, when there is no live compositor, it
  // lacks what the role needs, or it has not answered within kSetupSeconds (a socket that takes
  // the connection and says nothing, or half a message).
  static std::unique_ptr<WaylandSession> open(WaylandEvents& events, std::string& reason,
                                              WaylandRole role = WaylandRole::saver);
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // The outputs that have a buffer, in the order the compositor announced them.
  const std::vector<WaylandOutputInfo>& outputs() const { return infos_; }
  // Changes whenever outputs() changes: an output came or went, or one's size changed (its
  // canvas is then a new, black one).
  std::uint64_t layout() const { return layout_; }

  // Output k's canvas, or null until the compositor has shown output k's last commit (its frame
  // callback): the caller then keeps its changes for a later frame. Each output has one buffer,
  // never a second: the compositor either copies it and releases it (weston's GL renderer, at
  // the frame), or keeps it as the surface's picture and reads it in place, releasing it only
  // when another buffer replaces it (the pixman renderers of sway 1.7 and weston 10).
  const WaylandCanvas* canvas(std::size_t k);
  // A rectangle of output k's canvas that changed since its last commit (clipped to it).
  void damage(std::size_t k, int x, int y, int w, int h);
  // Shows what was drawn into output k's canvas and damaged, once per frame; canvas(k) is null
  // until the compositor has shown it.
  void commit(std::size_t k);
  // Takes output k's surface off the screen (no buffer) or puts it back: where one surface spans
  // every output, the others would only stack over it.
  void setHidden(std::size_t k, bool hidden);

  // The connection's descriptor, to poll() for reading (and for writing while wantsWrite()).
  int fd() const;
  // Reads and handles whatever has arrived, without blocking. False once the connection is gone
  // or the compositor reported a protocol error: error() then says which, in one line.
  bool dispatch();
  // Sends the requests made so far. False once the connection is gone.
  bool flush();
  // The last flush could not send everything (the compositor is not reading just now): poll for
  // writing and flush again; make no further requests meanwhile, since libwayland ends the
  // connection when its own buffer fills with a socket that takes nothing.
  bool wantsWrite() const { return wantsWrite_; }
  const std::string& error() const { return error_; }
  // The compositor ended the connection in good order (it quit), rather than reporting a
  // protocol error.
  bool compositorGone() const { return gone_; }

  // For the figures, over all outputs: commits made, canvases refused (last frame not yet
  // shown), frames shown, and of those the ones whose buffer the compositor still held once it
  // had shown them (it reads it in place); nanoseconds from a commit to its frame callback and
  // to the release of its buffer (sums and largest; no release when the compositor holds on).
  struct Figures {
    std::uint64_t commits = 0, refusals = 0, frames = 0, heldAfterFrame = 0, releases = 0;
    std::int64_t frameDelaySum = 0, frameDelayMax = 0, releaseDelaySum = 0, releaseDelayMax = 0;
  };
  const Figures& figures() const { return figures_; }
  // Shared-memory buffers alive over all outputs: one per output, and for a while after a new
  // size the old one too, until the compositor lets it go.
  std::size_t buffers() const;

 private:
  friend class WaylandOutput;
  friend class WaylandSeat;

  WaylandSession(WaylandEvents& events, WaylandRole role);
  bool connect(std::string& reason);
  // wl_display_roundtrip until a deadline (monotonic ns): false when the connection failed
  // (error_ says how) or the compositor has not answered by then (late set).
  bool roundtripBy(std::int64_t deadline, bool& late);
  bool fail();  // records why the connection is unusable; always false
  void relist();
  // A layer surface was taken away; after the events that came with it the session knows
  // whether its output went too.
  void surfaceClosed(wl_surface* surface);
  void settleClosed();
  // The index in outputs() of the output whose surface this is, and its buffer pixels per
  // surface unit.
  bool locate(wl_surface* surface, std::size_t& index, double& scale) const;
  void noteFrame(std::int64_t delay, bool stillHeld);
  void noteRelease(std::int64_t delay);

  static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
  static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
  static void onPing(void* data, xdg_wm_base* base, std::uint32_t serial);

  WaylandEvents& events_;
  WaylandRole role_;
  WaylandLayer layer_;
  WaylandGlobals globals_;
  wl_registry* registry_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> all_;  // every wl_output bound, ready or not
  std::vector<WaylandOutput*> ready_;                // those with a buffer: outputs() order
  std::vector<WaylandOutputInfo> infos_;
  std::vector<std::unique_ptr<WaylandSeat>> seats_;
  std::uint64_t layout_ = 0;
  bool wantsWrite_ = false;
  bool failed_ = false;
  bool gone_ = false;
  bool closedPending_ = false;
  std::string error_;
  Figures figures_;
};

}  // namespace stereo
