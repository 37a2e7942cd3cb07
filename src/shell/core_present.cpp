// Pixel format conversion for showing the surface.
#include "shell/core_present.hpp"

#include <cstddef>

namespace stereo {

namespace {

template <typename Pixel>
void eachRow(const std::uint32_t* src, int srcPitch, void* dst, int dstPitch, PixelRect r,
             Pixel pixel) {
  for (int y = r.y0; y < r.y1; ++y) {
    const std::uint32_t* s = src + std::size_t(y) * std::size_t(srcPitch);
    auto* d = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst) +
                                               std::size_t(y) * std::size_t(dstPitch));
    for (int x = r.x0; x < r.x1; ++x)
      d[x] = pixel(s[x]);
  }
}

}  // namespace

void convertRect(const std::uint32_t* src, int srcPitch, void* dst, int dstPitch, PixelRect r,
                 const PixelLayout& f) {
  if (r.empty()) return;
  const std::uint32_t a = f.alwaysSet;
  if (f.redShift == 16 && f.greenShift == 8 && f.blueShift == 0) {
    // The usual X11 layout: red and blue trade places. Written with constant shifts so that the
    // compiler turns the row into vector code; this loop is most of the saver's CPU time.
    eachRow(src, srcPitch, dst, dstPitch, r, [a](std::uint32_t c) {
      return ((c & 0xffu) << 16) | (c & 0xff00u) | ((c >> 16) & 0xffu) | a;
    });
  } else if (f.redShift == 0 && f.greenShift == 8 && f.blueShift == 16) {
    eachRow(src, srcPitch, dst, dstPitch, r, [a](std::uint32_t c) { return (c & 0xffffffu) | a; });
  } else {
    const int rs = f.redShift, gs = f.greenShift, bs = f.blueShift;
    eachRow(src, srcPitch, dst, dstPitch, r, [=](std::uint32_t c) {
      return ((c & 0xffu) << rs) | (((c >> 8) & 0xffu) << gs) | (((c >> 16) & 0xffu) << bs) | a;
    });
  }
}

}  // namespace stereo
