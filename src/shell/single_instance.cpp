// The one-copy check over abstract-namespace Unix sockets.
#include "shell/single_instance.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace stereo {

namespace {

socklen_t addressOf(const std::string& name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace, which leaves nothing in the file system.
  const std::size_t n = std::min(name.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
}

enum class Holder { mine, other, nobody };

// Who listens under a taken name. A name bound a moment ago may not listen yet: ask again briefly.
Holder holderOf(const sockaddr_un& addr, socklen_t len) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c < 0) return Holder::other;
    if (::connect(c, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      ucred cred{};
      socklen_t size = sizeof cred;
      const bool known = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0;
      ::close(c);
      return known && cred.uid == ::getuid() ? Holder::mine : Holder::other;
    }
    const int error = errno;
    ::close(c);
    if (error != ECONNREFUSED) return Holder::other;  // a full queue proves nothing
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return Holder::nobody;
}

}  // namespace

std::string SingleInstance::nameFor(const std::string& scope, int k) {
  // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string for an overlapping copy
  // (-Werror=restrict) and stops a Release build.
  std::string name = "stereosaver.";
  name += std::to_string(::getuid());
  name += '.';
  name += scope;
  if (k > 0) {
    name += '.';
    name += std::to_string(k);
  }
  return name;
}

std::string SingleInstance::displayScope() {
  if (const char* d = std::getenv("DISPLAY"); d && *d) {
    std::string s = d;
    // ":0" and ":0.0" are the same display.
    const std::size_t colon = s.rfind(':');
    const std::size_t dot = s.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) s.erase(dot);
    return "x" + s;
  }
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) return std::string("w") + w;
  return "none";
}

SingleInstance::SingleInstance(const std::string& scope) {
  for (int k = 0; k < kNamesTried; ++k) {
    sockaddr_un addr;
    const socklen_t len = addressOf(nameFor(scope, k), addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;  // cannot check: run
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      if (::listen(fd, SOMAXCONN) == 0) {
        fd_ = fd;
      } else {
        ::close(fd);
      }
      return;
    }
    const int error = errno;
    ::close(fd);
    if (error != EADDRINUSE) return;
    switch (holderOf(addr, len)) {
      case Holder::mine:
        alreadyRunning_ = true;
        return;
      case Holder::other:
      case Holder::nobody:
        break;  // someone else's name, or one that never answers: try the next
    }
  }
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

void SingleInstance::dropCheckers() const {
  if (fd_ < 0) return;
  for (;;) {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) return;
    ::close(c);
  }
}

void SingleInstance::serveCheckers() const {
  if (fd_ < 0) return;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p.revents & (POLLNVAL | POLLERR)) return;
    dropCheckers();
  }
}

}  // namespace stereo
