// One output's picture in shared memory: a wl_shm buffer in a memfd, and whether the compositor
// still holds it.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>

#include "shell/clock.hpp"

namespace stereo {

class ShmBuffer {
 public:
  // A buffer of w by h pixels, XRGB8888, black (a new memfd reads as zeros, so nothing is
  // written and no page is touched until something is drawn). Null, with the reason in `error`,
  // when the memory cannot be had.
  static std::unique_ptr<ShmBuffer> create(wl_shm* shm, int w, int h, std::string& error);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* buffer() const { return buffer_; }
  std::uint32_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return width_ * 4; }  // bytes per row
  std::size_t bytes() const { return std::size_t(pitch()) * std::size_t(height_); }

  // Attached and committed: the compositor may read it until it sends wl_buffer.release.
  void markCommitted(std::int64_t now) {
    busy_ = true;
    committedAt_ = now;
  }
  bool busy() const { return busy_; }
  // Monotonic nanoseconds of the last commit, and of the release that followed it (0 before any).
  std::int64_t committedAt() const { return committedAt_; }
  std::int64_t releasedAt() const { return releasedAt_; }

 private:
  ShmBuffer() = default;
  static void onRelease(void* data, wl_buffer* buffer);

  wl_buffer* buffer_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  bool busy_ = false;
  std::int64_t committedAt_ = 0, releasedAt_ = 0;
};

}  // namespace stereo
