// Client-side images for X windows, in shared memory where the server allows.
#include "shell/x11/image.hpp"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace stereo {

namespace {

// How far a colour mask's lowest bit is from bit 0: 0xff0000 gives 16. An empty mask is caught
// first, since counting its zeros would give the full width of the type, too far to shift by.
int shiftOf(unsigned long mask) {
  return mask ? std::countr_zero(mask) : 0;
}

}  // namespace

X11Image::X11Image(X11Connection& connection, Visual* visual, int depth, int width, int height)
    : connection_(connection) {
  Display* d = connection_.display();
  // A size of 0 or less becomes 1, so neither the image nor its segment is ever asked for with no
  // bytes.
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  if (connection_.sharedMemory()) {
    image_ = XShmCreateImage(d, visual, unsigned(depth), ZPixmap, nullptr, &segment_,
                             unsigned(width), unsigned(height));
    if (image_) {
      const std::size_t size = std::size_t(image_->bytes_per_line) * std::size_t(height);
      segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
      void* at =
          segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (at != reinterpret_cast<void*>(-1)) {
        segment_.shmaddr = image_->data = static_cast<char*>(at);
        segment_.readOnly = False;
        // A refused attach shows only as a later X error, so checked() syncs around it. That also
        // means the server has attached, or refused, before the segment is marked for removal
        // below.
        shared_ = connection_.checked([&] { XShmAttach(d, &segment_); });
        // Marked for removal now: it goes once both sides have let go, however the program ends.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!shared_) shmdt(at);
      } else if (segment_.shmid >= 0) {
        shmctl(segment_.shmid, IPC_RMID, nullptr);
      }
      if (!shared_) {
        // Cleared so that the image does not keep the address of memory already detached. The null
        // image_ then leads to the ordinary image below.
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
      }
    }
  }
  if (!image_) {
    image_ = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                          unsigned(height), 32, 0);
    if (!image_) throw std::bad_alloc();
    // From calloc because XDestroyImage releases it with free, and zeroed so that it starts out
    // like a shared segment.
    image_->data = static_cast<char*>(
        std::calloc(std::size_t(image_->bytes_per_line) * std::size_t(height), 1));
    if (!image_->data) {
      XDestroyImage(image_);
      throw std::bad_alloc();
    }
  }
  // A shared segment comes zeroed from the kernel: black in every true-colour format.
  direct_ = image_->bits_per_pixel == 32 && image_->byte_order == LSBFirst && image_->red_mask &&
            image_->green_mask && image_->blue_mask;
  lut_ = ColourLut(PixelLayout{shiftOf(image_->red_mask), shiftOf(image_->green_mask),
                               shiftOf(image_->blue_mask), 0});
}

X11Image::~X11Image() {
  if (shared_) {
    XShmDetach(connection_.display(), &segment_);
    // Waits until the server has handled the detach and every put queued before it; only then is
    // the memory unmapped here.
    XSync(connection_.display(), False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);
}

unsigned long X11Image::pixelOf(std::uint32_t colour) const {
  // Each channel, 0..255, scaled to the width of its mask.
  const auto channel = [](std::uint32_t v, unsigned long mask) {
    // A 5-bit mask 0xf800 turns 255 into 255 >> 3 = 31, shifted by 11 to 0xf800. An empty mask
    // gives 0.
    const int bits = std::popcount(mask);
    return (static_cast<unsigned long>(v >> (8 - (bits < 8 ? bits : 8))) << shiftOf(mask)) & mask;
  };
  return channel(colour & 0xff, image_->red_mask) |
         channel((colour >> 8) & 0xff, image_->green_mask) |
         channel((colour >> 16) & 0xff, image_->blue_mask);
}

// `r` counts surface pixels, its far edges excluded, and nothing here clips it to the image. At
// scale 2, pixel (3, 1) fills columns 6 and 7 of rows 2 and 3.
void X11Image::convert(const FramebufferSurface& surface, const PixelRect& r, int scale) {
  if (r.empty()) return;
  if (direct_) {
    convertRectScaled(surface, r, image_->data, image_->bytes_per_line, lut_, scale);
    return;
  }
  // Other formats (16 bits per pixel, the other byte order): the X library packs each pixel.
  const int n = scale > 1 ? scale : 1;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const unsigned long pixel = pixelOf(std::uint32_t(surface.pixel(x, y)));
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          XPutPixel(image_, x * n + i, y * n + j, pixel);
    }
  }
}

// Here `r` is in the image's own pixels, with no scale applied.
void X11Image::fill(const PixelRect& r, std::uint32_t colour) {
  const unsigned long pixel = pixelOf(colour);
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x)
      XPutPixel(image_, x, y, pixel);
}

void X11Image::put(Drawable drawable, GC gc, const PixelRect& r, int x, int y) {
  if (r.empty()) return;
  Display* d = connection_.display();
  const unsigned w = unsigned(r.x1 - r.x0), h = unsigned(r.y1 - r.y0);
  if (shared_) {
    // The request only names the segment, whose pixels the server reads when it gets to it,
    // whereas XPutImage sends them along. False asks for no completion event.
    XShmPutImage(d, drawable, gc, image_, r.x0, r.y0, x, y, w, h, False);
  } else {
    XPutImage(d, drawable, gc, image_, r.x0, r.y0, x, y, w, h);
  }
}

}  // namespace stereo
