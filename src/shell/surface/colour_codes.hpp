// One-byte codes for colour values: the 16 palette colours at fixed codes, others in a side table.
#pragma once

#include <array>
#include <cstdint>

#include "shell/surface/surface.hpp"

namespace stereo {

// Codes 0..15 are the palette16 colours, each at the code a perfect hash of its value gives, so
// that a palette colour finds its code with a multiply, a shift and one compare. Codes 16..254
// hold other colour values in the order they are first asked for. Past those 239, codeOf gives
// kEscape: the owner then keeps that colour value beside the code, at full width. Nothing is ever
// rounded to a nearby colour.
class ColourCodes {
 public:
  static constexpr int kPaletteCodes = 16;
  static constexpr std::uint8_t kEscape = 255;
  static constexpr int kSideCapacity = kEscape - kPaletteCodes;

  ColourCodes();

  // The code a palette colour has; any other colour's value is not found there.
  static std::uint32_t paletteSlot(Colour c) { return (std::uint32_t(c) * kMultiplier) >> 28; }
  // Whether colour c has code `slot` = paletteSlot(c), i.e. whether c is a palette colour.
  bool isAtSlot(Colour c, std::uint32_t slot) const { return colours_[slot] == c; }

  // The code of any colour value, adding it to the side table if it is new and there is room;
  // kEscape when the side table is full.
  std::uint8_t codeOf(Colour c);

  // The colour value of a code other than kEscape; 256 entries, kEscape's is 0.
  Colour colourOf(std::uint8_t code) const { return colours_[code]; }
  const Colour* colours() const { return colours_.data(); }
  int sideCount() const { return side_; }

  // Back to the palette alone.
  void reset();

  // Changes whenever a code is given a colour value or loses it; never the same for two tables
  // or two states of one table, so a cache built from the codes can tell it is stale.
  std::uint64_t stamp() const { return stamp_; }

 private:
  static constexpr std::uint32_t kMultiplier = 0x93def273u;
  static constexpr int kLookupSize = 512;  // at most half full, for short probes

  std::uint8_t findOrAddSide(Colour c);
  static std::uint64_t nextStamp();

  alignas(64) std::array<Colour, 256> colours_{};
  int side_ = 0;
  // Open addressing from a colour value to a side code, 0 for an empty slot.
  std::array<std::uint8_t, kLookupSize> lookup_{};
  std::uint64_t stamp_ = 0;
};

}  // namespace stereo
