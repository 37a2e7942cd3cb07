// One wl_output and the surface that covers it (a layer surface where the compositor offers the
// layer shell, else a fullscreen toplevel): its modes, scale and name, the configures of its
// surface and the buffer sized to them.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/wayland/buffer.hpp"
#include "shell/wayland/layer_surface.hpp"
#include "shell/wayland/session.hpp"

struct xdg_surface;
struct xdg_toplevel;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct zxdg_output_v1;

namespace stereo {

class WaylandOutput final : public WaylandLayerSurface::Listener {
 public:
  WaylandOutput(WaylandSession& session, wl_registry* registry, std::uint32_t id,
                std::uint32_t version);
  ~WaylandOutput();
  WaylandOutput(const WaylandOutput&) = delete;
  WaylandOutput& operator=(const WaylandOutput&) = delete;

  std::uint32_t id() const { return id_; }
  // Configured and given a buffer: it can be drawn on.
  bool ready() const { return buffer_ != nullptr; }
  // The compositor took its layer surface away while the output stayed.
  bool closed() const { return closed_; }
  WaylandOutputInfo info() const;
  wl_surface* surface() const { return surface_; }
  int bufferScale() const { return bufferScale_; }
  // Buffer pixels per surface unit: the buffer scale, or under a viewport the buffer's width over
  // the surface's.
  double pixelsPerUnit() const { return pixelsPerUnit_; }
  // Buffers alive: the current one, and those replaced but not yet released.
  std::size_t buffers() const { return (buffer_ ? 1 : 0) + retired_.size(); }

  // Asks where the output lies in the desktop, once the session has the means (xdg-output).
  void describeLogically();
  // Off the screen (no buffer attached) or back on it; a hidden output has no canvas.
  void setHidden(bool hidden);

  // Null until the compositor has shown the last commit (its frame callback came).
  const WaylandCanvas* canvas();
  void damage(int x, int y, int w, int h);
  void commit();
  // After dispatching: buffers replaced by a new size are freed once the compositor has let
  // them go, and what the compositor did with the current one goes into the session's figures.
  void sweep();

 private:
  static const wl_output_listener kOutputListener;
  static void onGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y,
                         std::int32_t widthMm, std::int32_t heightMm, std::int32_t subpixel,
                         const char* make, const char* model, std::int32_t transform);
  static void onMode(void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h,
                     std::int32_t refresh);
  static void onDone(void* data, wl_output*);
  static void onScale(void* data, wl_output*, std::int32_t factor);
  static void onName(void* data, wl_output*, const char* name);
  static void onDescription(void* data, wl_output*, const char* description);
  static void onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
  static void onToplevelConfigure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h,
                                  wl_array* states);
  static void onToplevelClose(void* data, xdg_toplevel*);
  static void onToplevelBounds(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h);
  static void onToplevelCapabilities(void* data, xdg_toplevel*, wl_array* capabilities);
  static void onFrameDone(void* data, wl_callback* callback, std::uint32_t time);
  static void onPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale);
  static void onLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y);
  static void onLogicalSize(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h);
  static void onLogicalDone(void* data, zxdg_output_v1*);
  static void onLogicalName(void* data, zxdg_output_v1*, const char* name);
  static void onLogicalDescription(void* data, zxdg_output_v1*, const char* description);

  // WaylandLayerSurface::Listener
  void layerConfigured(int width, int height) override;
  void layerClosed() override;
  // The size the compositor gave the surface, acknowledged: the buffer follows it.
  void configured(int width, int height);

  // The output's description is complete (wl_output.done, or each event before version 2).
  void apply();
  void createSurface();
  // A buffer of the size the last configure and the output's scale ask for, new and black when
  // that size differs from the present one; committed. Where the compositor offers a viewport,
  // the buffer has the output's own pixels at any scale (the fractional scale it prefers, or the
  // output's mode over the surface's size), so that nothing resamples it.
  void fit();
  // Attaches the buffer, asks for the frame callback and commits.
  void show();

  // What wl_output says, as it arrives and as of its last done.
  struct Description {
    std::string name, makeModel;
    int widthMm = 0, heightMm = 0;
    int modeWidth = 0, modeHeight = 0;
    int scale = 1;
    int transform = 0;  // wl_output.transform: odd values turn the mode by 90 degrees
  };

  WaylandSession& session_;
  std::uint32_t id_;
  std::uint32_t version_;
  wl_output* output_ = nullptr;
  Description pending_, current_;
  bool described_ = false;

  wl_surface* surface_ = nullptr;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  std::unique_ptr<WaylandLayerSurface> layer_;
  bool closed_ = false;
  int configuredWidth_ = 0, configuredHeight_ = 0;  // logical, from the last configure
  int pendingWidth_ = 0, pendingHeight_ = 0;
  bool configured_ = false;
  int bufferScale_ = 1;
  double pixelsPerUnit_ = 1;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  zxdg_output_v1* xdgOutput_ = nullptr;
  int logicalX_ = 0, logicalY_ = 0, logicalWidth_ = 0, logicalHeight_ = 0;
  bool hidden_ = false;
  std::uint32_t preferred120_ = 0;  // the compositor's preferred scale in 120ths, 0 before any
  bool viewportSized_ = false;      // the viewport has a destination set

  std::unique_ptr<ShmBuffer> buffer_;
  std::vector<std::unique_ptr<ShmBuffer>> retired_;  // replaced, not yet released
  WaylandCanvas canvas_;
  wl_callback* frame_ = nullptr;  // the last commit's frame callback, until it comes
  std::int64_t frameDoneAt_ = 0;
  bool frameSeen_ = true;         // the last frame callback went into the figures
  std::int64_t releaseSeen_ = 0;  // the last release that went into the figures
};

}  // namespace stereo
