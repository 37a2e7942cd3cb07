// Colour codes to window pixels: a byte shuffle for palette codes, a table for the rest.
#include "shell/surface/present.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace stereo {

// Turns rectangles of one-byte surface codes into 32-bit window pixels. convertRect and
// convertRectScaled clip the rectangle, stop if nothing is left, and sync the lookup table before
// they read it; rebuild fills that table from the codes and records their stamp. Rows then go
// through byte shuffles where the processor has SSSE3, or through convertSpan one code at a time;
// scaled output has its own loop. The destination pointer is the window pixel of surface pixel (0,
// 0), not the rectangle's corner, and its pitch is in bytes.
void ColourLut::rebuild(const ColourCodes& codes) {
  for (int k = 0; k < 256; ++k)
    pixels_[std::size_t(k)] = windowPixel(codes.colourOf(std::uint8_t(k)), layout_);
  // Splits the palette pixels into four 16-byte planes, one per byte position, each indexed by
  // code. If code 5 has the pixel 0x00112233, entries 5, 21, 37 and 53 get 0x33, 0x22, 0x11 and
  // 0x00.
  for (int k = 0; k < 16; ++k) {
    for (int b = 0; b < 4; ++b)
      paletteBytes_[std::size_t(16 * b + k)] = std::uint8_t(pixels_[std::size_t(k)] >> 8 * b);
  }
  stamp_ = codes.stamp();
}

namespace {

// Pixels x0..x1 of row y, one code at a time.
void convertSpan(const FramebufferSurface& surface, const std::uint32_t* lut, int y, int x0, int x1,
                 std::uint32_t* out, const PixelLayout& layout) {
  const std::uint8_t* codes = surface.codeRow(y);
  for (int x = x0; x < x1; ++x) {
    const std::uint8_t code = codes[x];
    // The table's entry for kEscape is merely the pixel of colour value 0, so an escaped pixel
    // must be converted from its own full-width value.
    out[x] =
        code == ColourCodes::kEscape ? windowPixel(surface.escapedColour(x, y), layout) : lut[code];
  }
}

#if defined(__x86_64__)

// Sixteen codes at a time while they are all palette codes (below 16): each byte of the
// pixels is one shuffle of a 16-entry table, and four interleaves put the bytes together.
// Nearly every picture is palette codes only, so this is the path that counts. The loop over the
// rows is in here too: a change is often a single block, 8 pixels by 8 rows.
[[gnu::target("ssse3")]] void convertRectSsse3(const FramebufferSurface& surface, PixelRect r,
                                               void* dst, int dstPitch, const std::uint32_t* lut,
                                               const std::uint8_t* bytes,
                                               const PixelLayout& layout) {
  // These are aligned loads: `bytes` must lie on a 16-byte boundary or they fault.
  const __m128i b0 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i b1 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 16));
  const __m128i b2 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 32));
  const __m128i b3 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 48));
  const __m128i high = _mm_set1_epi8(char(0xf0)), zero = _mm_setzero_si128();
  for (int y = r.y0; y < r.y1; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst) +
                                                 std::size_t(y) * std::size_t(dstPitch));
    const std::uint8_t* codes = surface.codeRow(y);
    int x = r.x0;
    for (; x + 16 <= r.x1; x += 16) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + x));
      // The shuffle looks only at a code's low four bits and top bit, so code 18 would wrongly
      // show as palette colour 2. One code of 16 or more therefore sends the whole group to
      // convertSpan.
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(c, high), zero)) != 0xffff) {
        convertSpan(surface, lut, y, x, x + 16, out, layout);
        continue;
      }
      const __m128i v0 = _mm_shuffle_epi8(b0, c), v1 = _mm_shuffle_epi8(b1, c);
      const __m128i v2 = _mm_shuffle_epi8(b2, c), v3 = _mm_shuffle_epi8(b3, c);
      // v0 to v3 hold bytes 0 to 3 of sixteen pixels. Pairing v0 with v1 and v2 with v3, then
      // interleaving the pairs as 16-bit units, gives each pixel its four bytes in memory order,
      // pixels 0 to 3 in the first store.
      const __m128i lo01 = _mm_unpacklo_epi8(v0, v1), hi01 = _mm_unpackhi_epi8(v0, v1);
      const __m128i lo23 = _mm_unpacklo_epi8(v2, v3), hi23 = _mm_unpackhi_epi8(v2, v3);
      auto* d = reinterpret_cast<__m128i*>(out + x);
      _mm_storeu_si128(d + 0, _mm_unpacklo_epi16(lo01, lo23));
      _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(lo01, lo23));
      _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(hi01, hi23));
      _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(hi01, hi23));
    }
    // Eight at a time once, for the width of one block.
    if (x + 8 <= r.x1) {
      // Loads just eight bytes, so nothing beyond the rectangle is read; the zeroed upper half
      // passes the palette test by itself.
      const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes + x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(c, high), zero)) == 0xffff) {
        const __m128i v0 = _mm_shuffle_epi8(b0, c), v1 = _mm_shuffle_epi8(b1, c);
        const __m128i v2 = _mm_shuffle_epi8(b2, c), v3 = _mm_shuffle_epi8(b3, c);
        const __m128i lo01 = _mm_unpacklo_epi8(v0, v1), lo23 = _mm_unpacklo_epi8(v2, v3);
        auto* d = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(d + 0, _mm_unpacklo_epi16(lo01, lo23));
        _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(lo01, lo23));
        x += 8;
      }
    }
    // A width of 29 goes as 16, 8 and 5 pixels; if the group of eight held a side code, the last
    // 13 come here.
    convertSpan(surface, lut, y, x, r.x1, out, layout);
  }
}

const bool haveSsse3 = __builtin_cpu_supports("ssse3");

#endif

// A rectangle wholly outside comes back inverted, for instance x from 120 to 100 on a surface 100
// wide, which empty() reports as empty.
PixelRect clipped(PixelRect r, const FramebufferSurface& surface) {
  return PixelRect{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, surface.width()),
                   std::min(r.y1, surface.height())};
}

}  // namespace

void convertRect(const FramebufferSurface& surface, PixelRect r, void* dst, int dstPitch,
                 ColourLut& lut) {
  r = clipped(r, surface);
  if (r.empty()) return;
  lut.sync(surface);
#if defined(__x86_64__)
  if (haveSsse3) {
    convertRectSsse3(surface, r, dst, dstPitch, lut.pixels_.data(), lut.paletteBytes_.data(),
                     lut.layout());
    return;
  }
#endif
  for (int y = r.y0; y < r.y1; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst) +
                                                 std::size_t(y) * std::size_t(dstPitch));
    convertSpan(surface, lut.pixels_.data(), y, r.x0, r.x1, out, lut.layout());
  }
}

// The rectangle is in surface pixels. At scale 3, pixel (10, 4) fills window columns 30 to 32 of
// rows 12 to 14.
void convertRectScaled(const FramebufferSurface& surface, PixelRect r, void* dst, int dstPitch,
                       ColourLut& lut, int scale) {
  if (scale <= 1) {
    convertRect(surface, r, dst, dstPitch, lut);
    return;
  }
  r = clipped(r, surface);
  if (r.empty()) return;
  lut.sync(surface);
  const std::size_t pitch = std::size_t(dstPitch), n = std::size_t(scale);
  const std::size_t rowBytes = std::size_t(r.x1 - r.x0) * n * 4;
  for (int y = r.y0; y < r.y1; ++y) {
    auto* first = static_cast<std::uint8_t*>(dst) + std::size_t(y) * n * pitch;
    auto* out = reinterpret_cast<std::uint32_t*>(first) + std::size_t(r.x0) * n;
    const std::uint8_t* codes = surface.codeRow(y);
    for (int x = r.x0; x < r.x1; ++x) {
      const std::uint8_t code = codes[x];
      const std::uint32_t v = code == ColourCodes::kEscape
                                  ? windowPixel(surface.escapedColour(x, y), lut.layout())
                                  : lut.pixels_[code];
      for (std::size_t j = 0; j < n; ++j)
        *out++ = v;
    }
    // The block's other rows are copies of its first.
    const std::uint8_t* from = first + std::size_t(r.x0) * n * 4;
    for (std::size_t j = 1; j < n; ++j)
      std::memcpy(first + j * pitch + std::size_t(r.x0) * n * 4, from, rowBytes);
  }
}

}  // namespace stereo
