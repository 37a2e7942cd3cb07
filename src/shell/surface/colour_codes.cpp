// The colour code table: palette codes by perfect hash, side codes by open addressing.
#include "shell/surface/colour_codes.hpp"

#include <atomic>

namespace stereo {

namespace {

// Whether `multiplier` sends the 16 palette colours to 16 different codes.
constexpr bool perfectForPalette(std::uint32_t multiplier) {
  unsigned seen = 0;
  for (int i = 0; i < 16; ++i) {
    const unsigned slot = (std::uint32_t(palette16(i)) * multiplier) >> 28;
    if (seen >> slot & 1u) return false;
    seen |= 1u << slot;
  }
  return true;
}

std::uint32_t sideHash(Colour c) {
  return (std::uint32_t(c) * 0x9e3779b1u) >> 23;  // 9 bits: kLookupSize
}

}  // namespace

ColourCodes::ColourCodes() {
  static_assert(perfectForPalette(kMultiplier));
  static_assert(kLookupSize >= 2 * kSideCapacity);
  reset();
}

std::uint64_t ColourCodes::nextStamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ColourCodes::reset() {
  // Black's slot is 0, so a zeroed buffer of codes is a black picture.
  if (side_ == 0 && stamp_ != 0) return;
  colours_.fill(0);
  for (int i = 0; i < 16; ++i)
    colours_[paletteSlot(palette16(i))] = palette16(i);
  lookup_.fill(0);
  side_ = 0;
  stamp_ = nextStamp();
}

std::uint8_t ColourCodes::codeOf(Colour c) {
  const std::uint32_t slot = paletteSlot(c);
  if (isAtSlot(c, slot)) return std::uint8_t(slot);
  return findOrAddSide(c);
}

std::uint8_t ColourCodes::findOrAddSide(Colour c) {
  std::uint32_t at = sideHash(c);
  for (;; at = (at + 1) % kLookupSize) {
    const std::uint8_t code = lookup_[at];
    if (code == 0) break;
    if (colours_[code] == c) return code;
  }
  if (side_ == kSideCapacity) return kEscape;
  const std::uint8_t code = std::uint8_t(kPaletteCodes + side_++);
  colours_[code] = c;
  lookup_[at] = code;
  stamp_ = nextStamp();
  return code;
}

}  // namespace stereo
