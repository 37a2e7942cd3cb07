// abstract_sockets: what the one-copy tests do to abstract-namespace Unix socket names.
//   abstract_sockets squat NAME...   listen on these names until killed; prints "ready"
//   abstract_sockets flood NAME      connect to NAME until its listener's queue is full, as a crowd
//                                    of checkers would while it is stopped; prints the number
//                                    queued, or "none" when nothing listens there
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

socklen_t addressOf(const char* name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::size_t n = std::min(std::strlen(name), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name, n);
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
}

int squat(int count, char** names) {
  for (int k = 0; k < count; ++k) {
    sockaddr_un addr;
    const socklen_t len = addressOf(names[k], addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) {
      std::fprintf(stderr, "abstract_sockets: cannot listen on %s\n", names[k]);
      return 1;
    }
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;)
    ::pause();
}

int flood(const char* name) {
  sockaddr_un addr;
  const socklen_t len = addressOf(name, addr);
  // A connection closed by its client stays in the queue until the listener accepts it.
  for (long queued = 0; queued < 1'000'000; ++queued) {
    const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int r = ::connect(c, reinterpret_cast<const sockaddr*>(&addr), len);
    const int error = errno;
    ::close(c);
    if (r == 0) continue;
    if (error == EAGAIN) {
      std::printf("%ld\n", queued);
      return 0;
    }
    if (error == ECONNREFUSED && queued == 0) {
      std::printf("none\n");
      return 0;
    }
    std::fprintf(stderr, "abstract_sockets: connect to %s: %s\n", name, std::strerror(error));
    return 1;
  }
  std::fprintf(stderr, "abstract_sockets: the queue of %s never filled\n", name);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "squat") == 0) return squat(argc - 2, argv + 2);
  if (argc == 3 && std::strcmp(argv[1], "flood") == 0) return flood(argv[2]);
  std::fprintf(stderr, "usage: abstract_sockets squat NAME... | flood NAME\n");
  return 2;
}
