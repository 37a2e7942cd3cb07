// A buffer of bytes that starts as zeros without being written: a large one comes from the system
// as fresh pages, so that a surface of a big screen costs nothing until it is drawn on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace stereo {

class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(std::size_t n) { reset(n); }
  ZeroedBytes(const ZeroedBytes& other) { *this = other; }
  ZeroedBytes& operator=(const ZeroedBytes& other) {
    if (this != &other) {
      reset(other.size_);
      if (size_) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
    return *this;
  }
  ZeroedBytes(ZeroedBytes&& other) noexcept { *this = std::move(other); }
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    size_ = other.size_;
    other.size_ = 0;
    return *this;
  }

  // n bytes, all zero: the same buffer cleared when it has that size already, else a new one.
  void reset(std::size_t n) {
    if (n == size_ && bytes_) {
      std::memset(bytes_.get(), 0, n);
      return;
    }
    bytes_.reset();
    size_ = 0;
    if (n == 0) return;
    bytes_.reset(static_cast<std::uint8_t*>(std::calloc(n, 1)));
    if (!bytes_) throw std::bad_alloc();
    size_ = n;
  }

  std::size_t size() const { return size_; }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace stereo
