// An output, its surface (a layer of the desktop or a fullscreen toplevel) and its buffer.
#include "shell/wayland/output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace stereo {

const wl_output_listener WaylandOutput::kOutputListener{
    onGeometry, onMode, onDone, onScale, onName, onDescription,
};

WaylandOutput::WaylandOutput(WaylandSession& session, wl_registry* registry, std::uint32_t id,
                             std::uint32_t version)
    : session_(session), id_(id), version_(std::min<std::uint32_t>(version, 4)) {
  output_ = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, version_));
  wl_output_add_listener(output_, &kOutputListener, this);
  describeLogically();
  // Before version 2 there is no done event: the toplevel goes up at once, at scale 1.
  if (version_ < 2) createSurface();
}

void WaylandOutput::describeLogically() {
  if (xdgOutput_ || !session_.globals_.xdgOutputs) return;
  xdgOutput_ = zxdg_output_manager_v1_get_xdg_output(session_.globals_.xdgOutputs, output_);
  static const zxdg_output_v1_listener listener{onLogicalPosition, onLogicalSize, onLogicalDone,
                                                onLogicalName, onLogicalDescription};
  zxdg_output_v1_add_listener(xdgOutput_, &listener, this);
}

void WaylandOutput::onLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* self = static_cast<WaylandOutput*>(data);
  self->logicalX_ = x;
  self->logicalY_ = y;
}

void WaylandOutput::onLogicalSize(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
  auto* self = static_cast<WaylandOutput*>(data);
  self->logicalWidth_ = std::max(w, 0);
  self->logicalHeight_ = std::max(h, 0);
}

void WaylandOutput::onLogicalDone(void* data, zxdg_output_v1*) {
  static_cast<WaylandOutput*>(data)->session_.relist();
}

void WaylandOutput::onLogicalName(void*, zxdg_output_v1*, const char*) {}
void WaylandOutput::onLogicalDescription(void*, zxdg_output_v1*, const char*) {}

void WaylandOutput::setHidden(bool hidden) {
  if (hidden == hidden_ || !surface_) return;
  hidden_ = hidden;
  if (hidden) {
    wl_surface_attach(surface_, nullptr, 0, 0);
    if (frame_) wl_callback_destroy(frame_);
    frame_ = nullptr;
    wl_surface_commit(surface_);
  } else if (buffer_) {
    damage(0, 0, buffer_->width(), buffer_->height());
    show();
  }
}

WaylandOutput::~WaylandOutput() {
  if (frame_) wl_callback_destroy(frame_);
  if (xdgOutput_) zxdg_output_v1_destroy(xdgOutput_);
  if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_) wp_viewport_destroy(viewport_);
  layer_.reset();
  if (toplevel_) xdg_toplevel_destroy(toplevel_);
  if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
  if (surface_) wl_surface_destroy(surface_);
  // The compositor keeps whatever it still needs of a buffer destroyed with its surface.
  buffer_.reset();
  retired_.clear();
  if (version_ >= 3) {
    wl_output_release(output_);
  } else {
    wl_output_destroy(output_);
  }
}

WaylandOutputInfo WaylandOutput::info() const {
  WaylandOutputInfo i;
  i.id = id_;
  i.name = !current_.name.empty()        ? current_.name
           : !current_.makeModel.empty() ? current_.makeModel
                                         : "output-" + std::to_string(id_);
  if (buffer_) {
    i.width = buffer_->width();
    i.height = buffer_->height();
  }
  i.widthMm = current_.widthMm;
  i.heightMm = current_.heightMm;
  i.scale = pixelsPerUnit_;
  i.logicalX = logicalX_;
  i.logicalY = logicalY_;
  i.logicalWidth = logicalWidth_;
  i.logicalHeight = logicalHeight_;
  i.surfaceWidth = configuredWidth_;
  i.surfaceHeight = configuredHeight_;
  return i;
}

void WaylandOutput::onGeometry(void* data, wl_output*, std::int32_t, std::int32_t,
                               std::int32_t widthMm, std::int32_t heightMm, std::int32_t,
                               const char* make, const char* model, std::int32_t transform) {
  auto* self = static_cast<WaylandOutput*>(data);
  self->pending_.transform = transform;
  // Projectors and virtual outputs report 0, or nonsense: negative sizes are unknown sizes too.
  self->pending_.widthMm = std::max(widthMm, 0);
  self->pending_.heightMm = std::max(heightMm, 0);
  std::string mm = std::string(make ? make : "") + " " + (model ? model : "");
  mm.erase(0, mm.find_first_not_of(' '));
  mm.erase(mm.find_last_not_of(' ') + 1);
  self->pending_.makeModel = mm;
  if (self->version_ < 2) self->apply();
}

void WaylandOutput::onMode(void* data, wl_output*, std::uint32_t flags, std::int32_t w,
                           std::int32_t h, std::int32_t) {
  auto* self = static_cast<WaylandOutput*>(data);
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  self->pending_.modeWidth = w;
  self->pending_.modeHeight = h;
  if (self->version_ < 2) self->apply();
}

void WaylandOutput::onDone(void* data, wl_output*) {
  static_cast<WaylandOutput*>(data)->apply();
}

void WaylandOutput::onScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<WaylandOutput*>(data)->pending_.scale = std::max(factor, 1);
}

void WaylandOutput::onName(void* data, wl_output*, const char* name) {
  static_cast<WaylandOutput*>(data)->pending_.name = name ? name : "";
}

void WaylandOutput::onDescription(void*, wl_output*, const char*) {}

void WaylandOutput::apply() {
  current_ = pending_;
  if (closed_) return;
  if (!surface_) {
    createSurface();
    return;
  }
  // A new scale (or a new mode, where the compositor left the size to us) changes the buffer.
  if (configured_) fit();
  session_.relist();
}

void WaylandOutput::createSurface() {
  const WaylandGlobals& g = session_.globals_;
  surface_ = wl_compositor_create_surface(g.compositor);
  if (g.layerShell) {
    layer_ = std::make_unique<WaylandLayerSurface>(g.layerShell, surface_, output_, session_.layer_,
                                                   *this);
  } else {
    xdgSurface_ = xdg_wm_base_get_xdg_surface(g.wmBase, surface_);
    static const xdg_surface_listener surfaceListener{onSurfaceConfigure};
    xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    static const xdg_toplevel_listener toplevelListener{onToplevelConfigure, onToplevelClose,
                                                        onToplevelBounds, onToplevelCapabilities};
    xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
    xdg_toplevel_set_title(toplevel_, "Form1");
    xdg_toplevel_set_app_id(toplevel_, "stereosaver");
    xdg_toplevel_set_fullscreen(toplevel_, output_);
  }
  if (g.viewporter) viewport_ = wp_viewporter_get_viewport(g.viewporter, surface_);
  if (g.viewporter && g.fractionalScale) {
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(g.fractionalScale, surface_);
    static const wp_fractional_scale_v1_listener listener{onPreferredScale};
    wp_fractional_scale_v1_add_listener(fractional_, &listener, this);
  }
  // The first commit carries no buffer: the compositor answers with the configure that sizes it.
  wl_surface_commit(surface_);
}

void WaylandOutput::onToplevelConfigure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h,
                                        wl_array*) {
  auto* self = static_cast<WaylandOutput*>(data);
  self->pendingWidth_ = w;
  self->pendingHeight_ = h;
}

void WaylandOutput::onToplevelClose(void* data, xdg_toplevel*) {
  static_cast<WaylandOutput*>(data)->session_.events_.closeRequested();
}

void WaylandOutput::onToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}

void WaylandOutput::onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

void WaylandOutput::onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* self = static_cast<WaylandOutput*>(data);
  xdg_surface_ack_configure(surface, serial);
  self->configured(self->pendingWidth_, self->pendingHeight_);
}

void WaylandOutput::layerConfigured(int width, int height) {
  configured(width, height);
}

void WaylandOutput::configured(int width, int height) {
  configuredWidth_ = width;
  configuredHeight_ = height;
  configured_ = true;
  fit();
  session_.relist();
}

void WaylandOutput::layerClosed() {
  // Nothing more can be shown on this surface: it goes, and the output has none until it comes
  // again as a new output. The session then finds out whether the output itself is going.
  closed_ = true;
  session_.surfaceClosed(surface_);
  if (frame_) wl_callback_destroy(frame_);
  frame_ = nullptr;
  if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
  fractional_ = nullptr;
  if (viewport_) wp_viewport_destroy(viewport_);
  viewport_ = nullptr;
  layer_.reset();
  wl_surface_destroy(surface_);
  surface_ = nullptr;
  buffer_.reset();
  configured_ = false;
  session_.relist();
}

void WaylandOutput::onPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
  auto* self = static_cast<WaylandOutput*>(data);
  if (scale == self->preferred120_) return;
  self->preferred120_ = scale;
  if (self->configured_) {
    self->fit();
    self->session_.relist();
  }
}

void WaylandOutput::fit() {
  // A compositor too old for buffer scales gets logical pixels, which it scales up itself.
  int scale = session_.globals_.compositorVersion >= 3 ? current_.scale : 1;
  const int lw = configuredWidth_, lh = configuredHeight_;
  int w = lw * scale, h = lh * scale;
  // Through the viewport: the buffer's pixels are the output's, the surface keeps its size.
  bool viewed = false;
  if (lw <= 0 || lh <= 0) {
    // The compositor leaves the size to us: the output's mode, whole logical pixels of it.
    w = current_.modeWidth / scale * scale;
    h = current_.modeHeight / scale * scale;
    if (w <= 0 || h <= 0) w = 640 * scale, h = 480 * scale;
  } else if (viewport_) {
    // The mode as the surface lies on it.
    const bool turned = (current_.transform & 1) != 0;
    const int mw = turned ? current_.modeHeight : current_.modeWidth;
    const int mh = turned ? current_.modeWidth : current_.modeHeight;
    // KWin prefers 1.0 for a surface that has not entered its output yet, and the output's own
    // scale once it has: below that, the output's mode and scale are the better guess.
    if (preferred120_ > 120) {
      w = int((std::int64_t(lw) * preferred120_ + 60) / 120);
      h = int((std::int64_t(lh) * preferred120_ + 60) / 120);
    } else if (mw >= lw && mh >= lh &&
               std::abs(std::int64_t(mw) * lh - std::int64_t(mh) * lw) <= std::max(lw, lh)) {
      // A fullscreen surface of the output's shape: its pixels are the mode's (sway 1.7 at 1.5
      // offers no fractional scale, but shows a 1280x720 surface on a 1920x1080 mode).
      w = mw;
      h = mh;
    }
    viewed = w != lw * scale || h != lh * scale;
    if (viewed) scale = 1;
  }
  const double perUnit = lw > 0 && lh > 0 ? double(w) / lw : scale;
  if (buffer_ && buffer_->width() == w && buffer_->height() == h && bufferScale_ == scale &&
      viewportSized_ == viewed && pixelsPerUnit_ == perUnit) {
    // Same size: the ack still needs a commit to take effect.
    wl_surface_commit(surface_);
    return;
  }
  std::string error;
  auto next = ShmBuffer::create(session_.globals_.shm, w, h, error);
  if (!next) {
    session_.error_ = error;
    session_.failed_ = true;
    return;
  }
  if (buffer_) {
    // Freed once the compositor lets it go; the new buffer replacing it is what makes it let go.
    if (buffer_->busy()) retired_.push_back(std::move(buffer_));
  }
  buffer_ = std::move(next);
  bufferScale_ = scale;
  pixelsPerUnit_ = perUnit;
  releaseSeen_ = 0;
  canvas_ = WaylandCanvas{buffer_->pixels(), buffer_->pitch(), buffer_->width(), buffer_->height()};
  if (session_.globals_.compositorVersion >= 3) wl_surface_set_buffer_scale(surface_, scale);
  if (viewport_ && (viewed || viewportSized_)) {
    // -1, -1 takes the destination away again: the buffer scale sizes the surface.
    wp_viewport_set_destination(viewport_, viewed ? lw : -1, viewed ? lh : -1);
    viewportSized_ = viewed;
  }
  // Black from the first frame: all of the new buffer is shown.
  damage(0, 0, w, h);
  show();
}

const WaylandCanvas* WaylandOutput::canvas() {
  // Released or not: a compositor that still holds the buffer once it has shown the frame keeps
  // it as the surface's picture and reads it in place (sway's and weston's pixman renderers do),
  // and would never release it while it stays attached. What is written now is read at the
  // next commit's repaint, which only this surface's damage causes on a fullscreen output.
  // Until the frame is shown, nothing is drawn: that also paces drawing to the output's
  // refresh, and stops it while the output is off.
  if (!buffer_ || frame_ || hidden_) return nullptr;
  return &canvas_;
}

void WaylandOutput::damage(int x, int y, int w, int h) {
  if (!buffer_) return;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, buffer_->width()), y1 = std::min(y + h, buffer_->height());
  if (x0 >= x1 || y0 >= y1) return;
  if (session_.globals_.compositorVersion >= 4) {
    wl_surface_damage_buffer(surface_, x0, y0, x1 - x0, y1 - y0);
  } else {
    // Surface coordinates: whole surface units around the buffer's rectangle.
    const double s = pixelsPerUnit_;
    const int sx0 = int(std::floor(x0 / s)), sy0 = int(std::floor(y0 / s));
    wl_surface_damage(surface_, sx0, sy0, int(std::ceil(x1 / s)) - sx0,
                      int(std::ceil(y1 / s)) - sy0);
  }
}

void WaylandOutput::commit() {
  if (buffer_) show();
}

void WaylandOutput::show() {
  // A hidden surface only acknowledges what the compositor asks.
  if (hidden_) {
    wl_surface_commit(surface_);
    return;
  }
  // A released buffer is no longer the surface's: it is attached again with every frame.
  wl_surface_attach(surface_, buffer_->buffer(), 0, 0);
  if (frame_) wl_callback_destroy(frame_);
  frame_ = wl_surface_frame(surface_);
  static const wl_callback_listener listener{onFrameDone};
  wl_callback_add_listener(frame_, &listener, this);
  wl_surface_commit(surface_);
  buffer_->markCommitted(monotonicNow());
  frameSeen_ = false;
}

void WaylandOutput::onFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* self = static_cast<WaylandOutput*>(data);
  wl_callback_destroy(callback);
  self->frame_ = nullptr;
  self->frameDoneAt_ = monotonicNow();
}

void WaylandOutput::sweep() {
  std::erase_if(retired_, [](const std::unique_ptr<ShmBuffer>& b) { return !b->busy(); });
  if (!buffer_) return;
  if (!frameSeen_ && !frame_) {
    frameSeen_ = true;
    session_.noteFrame(frameDoneAt_ - buffer_->committedAt(), buffer_->busy());
  }
  if (!buffer_->busy() && buffer_->releasedAt() != releaseSeen_) {
    releaseSeen_ = buffer_->releasedAt();
    session_.noteRelease(buffer_->releasedAt() - buffer_->committedAt());
  }
}

}  // namespace stereo
