// An output's surface as a layer of the desktop (where the compositor offers the layer shell):
// anchored to every edge of that one output and over its panels' reserved areas, on the overlay
// layer with the keyboard to itself for the saver, on the background layer for a wallpaper.
#pragma once

#include <cstdint>

struct wl_output;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace stereo {

enum class WaylandLayer { overlay, background };

class WaylandLayerSurface {
 public:
  class Listener {
   public:
    // The size the compositor gives the surface, in surface units; acknowledged already.
    virtual void layerConfigured(int width, int height) = 0;
    // The compositor took the surface away: it is of no further use.
    virtual void layerClosed() = 0;

   protected:
    ~Listener() = default;
  };

  // Gives `surface` the layer role on `output`; the caller commits it.
  WaylandLayerSurface(zwlr_layer_shell_v1* shell, wl_surface* surface, wl_output* output,
                      WaylandLayer layer, Listener& listener);
  // Before the surface it belongs to is destroyed.
  ~WaylandLayerSurface();
  WaylandLayerSurface(const WaylandLayerSurface&) = delete;
  WaylandLayerSurface& operator=(const WaylandLayerSurface&) = delete;

 private:
  static void onConfigure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial,
                          std::uint32_t width, std::uint32_t height);
  static void onClosed(void* data, zwlr_layer_surface_v1* surface);

  zwlr_layer_surface_v1* layer_ = nullptr;
  Listener& listener_;
};

}  // namespace stereo
