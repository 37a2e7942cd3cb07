// A layer surface of the desktop.
#include "shell/wayland/layer_surface.hpp"

#include <wayland-client.h>  // first, so that the define below touches only the next one
// The generated header names a parameter `namespace`, a word C++ keeps for itself.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace stereo {

WaylandLayerSurface::WaylandLayerSurface(zwlr_layer_shell_v1* shell, wl_surface* surface,
                                         wl_output* output, WaylandLayer layer, Listener& listener)
    : listener_(listener) {
  const bool overlay = layer == WaylandLayer::overlay;
  // Compositors tell the two apart by their namespace, for rules of their users' own.
  layer_ = zwlr_layer_shell_v1_get_layer_surface(
      shell, surface, output,
      overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
      overlay ? "stereosaver" : "stereosaver-wallpaper");
  static const zwlr_layer_surface_v1_listener kListener{onConfigure, onClosed};
  zwlr_layer_surface_v1_add_listener(layer_, &kListener, this);
  // All four edges and a size of 0 by 0: the whole output, whatever its size.
  zwlr_layer_surface_v1_set_anchor(
      layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(layer_, 0, 0);
  // -1: over the areas that panels reserve too, not only what they leave to windows.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  // The saver takes every key, as a fullscreen window would; a wallpaper takes none.
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      layer_, overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                      : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
}

WaylandLayerSurface::~WaylandLayerSurface() {
  zwlr_layer_surface_v1_destroy(layer_);
}

void WaylandLayerSurface::onConfigure(void* data, zwlr_layer_surface_v1* surface,
                                      std::uint32_t serial, std::uint32_t width,
                                      std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(surface, serial);
  static_cast<WaylandLayerSurface*>(data)->listener_.layerConfigured(int(width), int(height));
}

void WaylandLayerSurface::onClosed(void* data, zwlr_layer_surface_v1*) {
  static_cast<WaylandLayerSurface*>(data)->listener_.layerClosed();
}

}  // namespace stereo
