// xrefuse: an X server that refuses every client, with a reason of the test's choosing.
//   xrefuse REASON   listens as a local display of its own (the abstract socket
//                    /tmp/.X11-unix/XN, the first N from 900 that no server has), prints N, then
//                    answers each client's setup with Failed and REASON (at most 255 bytes) until
//                    killed
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool readAll(int fd, unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// The setup request, then the refusal in the client's byte order.
void refuse(int client, const std::string& reason) {
  unsigned char head[12];
  if (!readAll(client, head, sizeof head)) return;
  const bool msb = head[0] == 'B';
  const auto card16 = [msb](const unsigned char* p) {
    return msb ? unsigned(p[0] << 8 | p[1]) : unsigned(p[1] << 8 | p[0]);
  };
  const auto padded = [](unsigned n) { return (n + 3) & ~3u; };
  std::string rest(padded(card16(head + 6)) + padded(card16(head + 8)), '\0');
  if (!readAll(client, reinterpret_cast<unsigned char*>(rest.data()), rest.size())) return;
  const unsigned length = padded(unsigned(reason.size()));
  std::string reply(8 + length, '\0');
  reply[0] = 0;  // Failed
  reply[1] = char(reason.size());
  const auto put16 = [&](std::size_t at, unsigned v) {
    reply[at + (msb ? 0 : 1)] = char(v >> 8);
    reply[at + (msb ? 1 : 0)] = char(v & 0xff);
  };
  put16(2, 11);  // protocol 11.0
  put16(4, 0);
  put16(6, length / 4);
  reply.replace(8, reason.size(), reason);
  (void)!::write(client, reply.data(), reply.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strlen(argv[1]) > 255) {
    std::fprintf(stderr, "usage: xrefuse REASON (at most 255 bytes)\n");
    return 2;
  }
  const std::string reason = argv[1];
  for (int n = 900; n < 1900; ++n) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) continue;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, path.data(), path.size());
    const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0 || ::listen(fd, 16) != 0) {
      ::close(fd);
      continue;
    }
    std::printf("%d\n", n);
    std::fflush(stdout);
    for (;;) {
      const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      refuse(client, reason);
      ::close(client);
    }
  }
  std::fprintf(stderr, "xrefuse: no free display from 900 to 1899\n");
  return 1;
}
