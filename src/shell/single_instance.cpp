// The one-copy rule: lock files in the user's runtime directory, abstract sockets without one.
#include "shell/single_instance.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace stereo {

namespace {

// Built by appending: GCC 12 at -O3 takes "literal" + std::string for an overlapping copy
// (-Werror=restrict) and stops a Release build.
std::string prefixed(const char* prefix, const std::string& s) {
  std::string out = prefix;
  out += s;
  return out;
}

std::string hashOf(const std::string& s) {
  std::uint64_t h = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const unsigned char c : s)
    h = (h ^ c) * 1099511628211ull;
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int k = 15; k >= 0; --k, h >>= 4)
    out[std::size_t(k)] = digits[h & 15];
  return out;
}

// A descriptor above the standard three, so that nothing written to a closed stdout or stderr can
// land in a lock file or a socket.
int aboveStandard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

std::string canonical(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out = real;
  std::free(real);
  return out;
}

// DISPLAY as the path of a socket, "/path[.screen]", which newer libxcb accepts (1.15 refuses it).
std::string xPathScope(const std::string& display) {
  std::string path = display;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot + 1 < path.size() &&
        std::isdigit(static_cast<unsigned char>(path[dot + 1])))
      path.erase(dot);
  }
  path = canonical(path);
  // The socket of local display N is local display N however it is named.
  static const std::string base = "/tmp/.X11-unix/X";
  if (path.compare(0, base.size(), base) == 0) {
    const std::string digits = path.substr(base.size());
    if (!digits.empty() && digits.size() < 10 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        std::to_string(std::stoul(digits)) == digits)
      return prefixed("x:", digits);
  }
  return prefixed("x", path);
}

socklen_t addressOf(const std::string& name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace, which leaves nothing in the file system.
  const std::size_t n = std::min(name.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// A TCP address of this machine: the loopback network, any address, or one of its interfaces'.
bool isThisMachine(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const in_addr a = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    const std::uint32_t host = ntohl(a.s_addr);
    if (host >> 24 == 127 || host == INADDR_ANY) return true;
  } else if (address->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_UNSPECIFIED(&a)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      sockaddr_in v4{};
      v4.sin_family = AF_INET;
      std::memcpy(&v4.sin_addr, a.s6_addr + 12, 4);
      return isThisMachine(reinterpret_cast<const sockaddr*>(&v4));
    }
  } else {
    return false;
  }
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return false;
  bool found = false;
  for (const ifaddrs* i = interfaces; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != address->sa_family) continue;
    if (address->sa_family == AF_INET) {
      found = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr ==
              reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
    } else {
      found = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr,
                          &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr,
                          sizeof(in6_addr)) == 0;
    }
  }
  ::freeifaddrs(interfaces);
  return found;
}

// A host (lower case) that TCP reaches on this machine: its own name, or a name or address all of
// whose addresses are this machine's. The X library looks the name up next, in the same way.
bool isThisMachine(const std::string& host) {
  if (host == "localhost") return true;
  char own[256] = {};
  if (::gethostname(own, sizeof own - 1) == 0) {
    std::string name = own;
    for (char& c : name)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    if (host == name) return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  bool local = found != nullptr;
  for (const addrinfo* a = found; a && local; a = a->ai_next)
    local = isThisMachine(a->ai_addr);
  ::freeaddrinfo(found);
  return local;
}

// Who listens under a taken name: a copy of ours, another user, or a listener that does not take
// the connection (its queue full, as when our first copy is stopped), whose user cannot be told.
// A name bound a moment ago may not listen yet: ask again briefly.
enum class Holder { mine, other, silent, nobody };

Holder holderOf(const sockaddr_un& addr, socklen_t len) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c < 0) return Holder::other;
    if (::connect(c, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      ucred cred{};
      socklen_t size = sizeof cred;
      const bool known = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0;
      ::close(c);
      return known && cred.uid == ::geteuid() ? Holder::mine : Holder::other;
    }
    const int error = errno;
    ::close(c);
    if (error == EAGAIN) return Holder::silent;
    if (error != ECONNREFUSED) return Holder::other;
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return Holder::nobody;
}

enum class Claim { held, mine, silent, none };

// The first name of this scope that is free, unless one before it is held by a copy of ours, or
// by a silent listener, which unless `passSilent` counts as ours: a free name after it would let
// a second copy run beside our stopped one. Sets `name` to the name that decided.
Claim claimSocket(const std::string& scope, bool passSilent, int& held, std::string& name) {
  for (int k = 0; k < SingleInstance::kNamesTried; ++k) {
    name = SingleInstance::socketName(scope, k);
    sockaddr_un addr;
    const socklen_t len = addressOf(name, addr);
    const int fd = aboveStandard(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd < 0) return Claim::none;  // cannot check: run
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      if (::listen(fd, SOMAXCONN) == 0) {
        held = fd;
        return Claim::held;
      }
      ::close(fd);
      return Claim::none;
    }
    const int error = errno;
    ::close(fd);
    if (error != EADDRINUSE) return Claim::none;
    const Holder holder = holderOf(addr, len);
    if (holder == Holder::mine) return Claim::mine;
    if (holder == Holder::silent && !passSilent) return Claim::silent;
    // Someone else's name, or one that never listens: try the next.
  }
  return Claim::none;
}

}  // namespace

std::string SingleInstance::xScope(const std::string& display) {
  // Parsed as libxcb parses it: [protocol/][host]:display[.screen], the numbers by strtoul.
  const std::string raw = prefixed("x?", display);
  if (!display.empty() && display[0] == '/') return xPathScope(display);
  std::string protocol, rest = display;
  bool hasProtocol = false;
  if (const std::size_t slash = display.rfind('/'); slash != std::string::npos) {
    protocol = display.substr(0, slash);
    rest = display.substr(slash + 1);
    hasProtocol = true;
  }
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return raw;
  std::string host = rest.substr(0, colon);
  const char* number = rest.c_str() + colon + 1;
  char* end = nullptr;
  const auto n = int(std::strtoul(number, &end, 10));
  if (end == number) return raw;
  if (*end != '\0') {
    const char* screen = end + 1;
    if (*end != '.') return raw;
    std::strtoul(screen, &end, 10);
    if (end == screen || *end != '\0') return raw;
  }
  const std::string local = prefixed("x:", std::to_string(n));
  if ((hasProtocol && protocol == "unix") || host.empty() || host == "unix") return local;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  for (char& c : host)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  // TCP to this machine reaches the server that listens for display N here.
  if (isThisMachine(host)) return local;
  return prefixed("x", host) + ":" + std::to_string(n);
}

std::string SingleInstance::waylandScope(const std::string& name, const char* runtimeDir) {
  if (!name.empty() && name[0] == '/') return prefixed("w", canonical(name));
  // libwayland joins a relative name to the runtime directory, and needs one that is absolute.
  if (!runtimeDir || runtimeDir[0] != '/') return prefixed("w?", name);
  return prefixed("w", canonical(prefixed(runtimeDir, "/") + name));
}

std::vector<std::string> SingleInstance::sessionScopes(const char* display, const char* wayland,
                                                       const char* runtimeDir) {
  std::vector<std::string> scopes;
  if (display && *display) scopes.push_back(xScope(display));
  if (wayland && *wayland) scopes.push_back(waylandScope(wayland, runtimeDir));
  return scopes;
}

std::string SingleInstance::lockFileName(const std::string& scope) {
  static const char digits[] = "0123456789ABCDEF";
  std::string name = "stereosaver-";
  for (const unsigned char c : scope) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == ':' || c == '-') {
      name += char(c);
    } else {
      name += '%';
      name += digits[c >> 4];
      name += digits[c & 15];
    }
  }
  name += ".lock";
  // Within any file system's name limit; '#' never comes out of the escaping above.
  if (name.size() > 200) name = prefixed("stereosaver-#", hashOf(scope)) + ".lock";
  return name;
}

std::string SingleInstance::socketName(const std::string& scope, int k) {
  std::string prefix = "stereosaver.";
  prefix += std::to_string(::geteuid());
  prefix += '.';
  std::string name = prefix;
  name += scope;
  // An abstract name holds 107 bytes: a longer scope goes by its hash, never cut short.
  if (name.size() > sizeof(sockaddr_un::sun_path) - 5) {
    name = prefix;
    name += '#';
    name += hashOf(scope);
  }
  if (k > 0) {
    name += '.';
    name += std::to_string(k);
  }
  return name;
}

SingleInstance::SingleInstance()
    : SingleInstance(sessionScopes(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                   std::getenv("XDG_RUNTIME_DIR")),
                     std::getenv("XDG_RUNTIME_DIR")) {}

SingleInstance::SingleInstance(std::vector<std::string> scopes, const char* runtimeDir) {
  // One fixed order for every copy: two copies that both want two scopes never each take one and
  // both give up.
  std::sort(scopes.begin(), scopes.end());
  scopes.erase(std::unique(scopes.begin(), scopes.end()), scopes.end());
  if (scopes.empty()) return;
  switch (lockAll(scopes, runtimeDir)) {
    case Lock::held:
      lockFiles_ = true;
      break;
    case Lock::busy:
      alreadyRunning_ = true;
      return;
    case Lock::unusable:
      break;
  }
  // A copy started without this runtime directory, or with another one, sees only the sockets.
  claimSockets(scopes);
}

SingleInstance::~SingleInstance() {
  release();
}

void SingleInstance::release() {
  for (const int fd : fds_)
    ::close(fd);
  fds_.clear();
  sockets_.clear();
  lockFiles_ = false;
}

SingleInstance::Lock SingleInstance::lockAll(const std::vector<std::string>& scopes,
                                             const char* runtimeDir) {
  if (!runtimeDir || runtimeDir[0] != '/') return Lock::unusable;
  const int dir = ::open(runtimeDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Lock::unusable;
  // Only a directory that no one else may write to keeps others from taking or holding our locks.
  // Checked on the descriptor the files are opened under, so a swapped path changes nothing.
  struct stat st;
  Lock result = Lock::held;
  if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    result = Lock::unusable;
  for (std::size_t k = 0; k < scopes.size() && result == Lock::held; ++k) {
    // Never unlinked: a file removed while another copy waits to lock it would let two run.
    const int fd =
        aboveStandard(::openat(dir, lockFileName(scopes[k]).c_str(),
                               O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (fd < 0) {
      result = Lock::unusable;
      break;
    }
    fds_.push_back(fd);
    struct stat file;
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
      result = Lock::unusable;
      break;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) result = errno == EWOULDBLOCK ? Lock::busy : Lock::unusable;
  }
  ::close(dir);
  if (result != Lock::held) release();
  return result;
}

void SingleInstance::claimSockets(const std::vector<std::string>& scopes) {
  for (const std::string& scope : scopes) {
    int fd = -1;
    std::string name;
    // Held lock files already keep out every copy that looks for them; a silent listener is
    // passed over then, so that another user's cannot keep this copy from starting.
    switch (claimSocket(scope, lockFiles_, fd, name)) {
      case Claim::held:
        fds_.push_back(fd);
        sockets_.push_back(fd);
        break;
      case Claim::silent:
        release();
        alreadyRunning_ = true;
        unanswered_ = name;
        return;
      case Claim::mine:
        release();
        alreadyRunning_ = true;
        return;
      case Claim::none:
        break;  // no name left to claim: run without
    }
  }
}

void SingleInstance::serveCheckers() const {
  if (sockets_.empty()) return;
  std::vector<pollfd> polled;
  for (const int fd : sockets_)
    polled.push_back({fd, POLLIN, 0});
  for (;;) {
    if (::poll(polled.data(), nfds_t(polled.size()), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (const pollfd& p : polled) {
      if (p.revents & (POLLNVAL | POLLERR)) return;
      if (!(p.revents & POLLIN)) continue;
      for (;;) {
        const int c = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) break;
        ::close(c);
      }
    }
  }
}

}  // namespace stereo
