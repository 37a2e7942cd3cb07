// How a picture reaches an X window: a client-side image in the window's pixel format, in memory
// shared with the server where it allows (then a frame's changes cost no copy through the
// socket), put into the window one changed rectangle at a time.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

#include "shell/surface/framebuffer_surface.hpp"
#include "shell/surface/present.hpp"
#include "shell/x11/connection.hpp"

namespace stereo {

class X11Image {
 public:
  // A black image of width x height for windows of this visual and depth; in shared memory when
  // the server offers it and can attach it (not across the network), else in the client's.
  X11Image(X11Connection& connection, Visual* visual, int depth, int width, int height);
  ~X11Image();
  X11Image(const X11Image&) = delete;
  X11Image& operator=(const X11Image&) = delete;

  int width() const { return image_->width; }
  int height() const { return image_->height; }
  bool shared() const { return shared_; }

  // Converts the rectangle r of the surface into the image, each surface pixel as a scale x scale
  // block (r scaled lies inside the image).
  void convert(const FramebufferSurface& surface, const PixelRect& r, int scale = 1);
  // Fills the rectangle r with a colour value (red + 256 * green + 65536 * blue).
  void fill(const PixelRect& r, std::uint32_t colour);
  // Puts the rectangle r of the image into the drawable at (x, y). The server reads shared memory
  // after the request: sync before the image is written again.
  void put(Drawable drawable, GC gc, const PixelRect& r, int x, int y);

 private:
  unsigned long pixelOf(std::uint32_t colour) const;

  X11Connection& connection_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  // 32 bits per pixel in a layout convertRect writes directly; otherwise one pixel at a time.
  bool direct_ = false;
  ColourLut lut_;
};

}  // namespace stereo
