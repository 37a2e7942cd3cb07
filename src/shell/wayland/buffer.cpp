// wl_shm buffers over memfd memory.
#include "shell/wayland/buffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace stereo {

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, int w, int h, std::string& error) {
  // wl_shm sizes are 32-bit: a pool over 2 GiB cannot be described.
  const std::size_t bytes = std::size_t(w) * 4 * std::size_t(h);
  if (w <= 0 || h <= 0 || bytes > 0x7fffffffu) {
    error = "no shared-memory buffer of " + std::to_string(w) + "x" + std::to_string(h);
    return nullptr;
  }
  const int fd = memfd_create("stereosaver-output", MFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("memfd_create: ") + std::strerror(errno);
    return nullptr;
  }
  if (ftruncate(fd, off_t(bytes)) != 0) {
    error = std::string("ftruncate of a shared-memory buffer: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    error = std::string("mmap of a shared-memory buffer: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  std::unique_ptr<ShmBuffer> b(new ShmBuffer);
  b->pixels_ = static_cast<std::uint32_t*>(map);
  b->width_ = w;
  b->height_ = h;
  // The pool lives on in the compositor as long as the buffer does; libwayland sends a copy of
  // the descriptor, so ours can go at once.
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, std::int32_t(bytes));
  b->buffer_ = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  static const wl_buffer_listener listener{onRelease};
  wl_buffer_add_listener(b->buffer_, &listener, b.get());
  return b;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, bytes());
}

void ShmBuffer::onRelease(void* data, wl_buffer*) {
  auto* self = static_cast<ShmBuffer*>(data);
  self->busy_ = false;
  self->releasedAt_ = monotonicNow();
}

}  // namespace stereo
