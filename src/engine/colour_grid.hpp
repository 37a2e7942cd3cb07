// A grid of exact colour values kept at one byte per entry.
#pragma once

#include <cstddef>
#include <vector>

#include "shell/surface/colour_codes.hpp"
#include "shell/surface/zeroed_bytes.hpp"

namespace stereo {

// Each entry is a code in the grid's own table: any colour value, the outside marker included,
// comes back exactly as it was stored. Colours beyond the table's room are kept at full width in
// a plane that is made only when one is stored.
class ColourGrid {
 public:
  // columns x rows entries, all black; the storage only ever grows.
  void resize(long columns, long rows) {
    columns_ = columns;
    codes_.reset(std::size_t(columns) * std::size_t(rows));
    wide_.clear();
    table_.reset();
  }

  void set(long x, long y, Colour c) {
    const std::size_t at = index(x, y);
    const std::uint32_t slot = ColourCodes::paletteSlot(c);
    if (table_.isAtSlot(c, slot)) [[likely]] {
      codes_[at] = std::uint8_t(slot);
    } else {
      setOther(at, c);
    }
  }

  // set(x0 + i, y, in[i]) for i = 0 .. n - 1.
  void setRow(long x0, long y, int n, const Colour* in) {
    std::uint8_t* codes = codes_.data() + index(x0, y);
    // The palette's codes never change, so the lookups need not see setOther's additions.
    const Colour* palette = table_.colours();
    for (int i = 0; i < n; ++i) {
      const Colour c = in[i];
      const std::uint32_t slot = ColourCodes::paletteSlot(c);
      if (palette[slot] == c) [[likely]] {
        codes[i] = std::uint8_t(slot);
      } else {
        setOther(index(x0 + i, y), c);
      }
    }
  }

  Colour at(long x, long y) const {
    const std::size_t i = index(x, y);
    const std::uint8_t code = codes_[i];
    if (code == ColourCodes::kEscape) [[unlikely]]
      return wide_[i];
    return table_.colourOf(code);
  }

  long columns() const { return columns_; }
  std::size_t size() const { return codes_.size(); }

 private:
  std::size_t index(long x, long y) const {
    return std::size_t(y) * std::size_t(columns_) + std::size_t(x);
  }
  void setOther(std::size_t at, Colour c) {
    const std::uint8_t code = table_.codeOf(c);
    if (code == ColourCodes::kEscape) {
      if (wide_.size() != codes_.size()) wide_.assign(codes_.size(), 0);
      wide_[at] = c;
    }
    codes_[at] = code;
  }

  long columns_ = 0;
  // Made at the start and not written until an overlay first copies the surface into it.
  ZeroedBytes codes_;
  std::vector<Colour> wide_;
  ColourCodes table_;
};

}  // namespace stereo
