// mute_server: a display server that takes connections and then fails to answer them, for the
// saver's and the module's deadlines.
//   mute_server x MODE        an X display of its own (the first free number from 600 on: its lock
//                             file and its socket in the abstract namespace); prints the number
//   mute_server wayland MODE PATH   a Wayland socket at PATH; prints "listening"
// MODE is what each client gets once it has connected and sent its first bytes:
//   silent    nothing at all
//   partial   the start of an answer and never the rest (an X greeting's header that promises
//             400 more bytes; a Wayland message whose header promises 64 bytes, 12 of them sent)
//   garbage   64 bytes of 0xff
// It runs until killed (SIGTERM removes the X lock file).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string lockFile;

void onTerm(int) {
  if (!lockFile.empty()) unlink(lockFile.c_str());
  _exit(0);
}

// A listening socket at the address (a leading NUL for the abstract namespace), or -1.
int listenAt(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (s < 0 || path.size() >= sizeof a.sun_path) return -1;
  std::memcpy(a.sun_path, path.data(), path.size());
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
  if (bind(s, reinterpret_cast<sockaddr*>(&a), length) != 0 || listen(s, 16) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// The X display: its lock file taken as X servers take it, then its abstract socket (which the
// X library tries before the file-system one).
int listenX(int& number) {
  for (number = 600; number < 700; ++number) {
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) continue;
    char pid[16];
    const int n = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
    [[maybe_unused]] const ssize_t w = write(fd, pid, std::size_t(n));
    close(fd);
    const int s = listenAt(std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(number));
    if (s >= 0) {
      lockFile = lock;
      return s;
    }
    unlink(lock.c_str());
  }
  return -1;
}

std::vector<std::uint8_t> answerFor(bool x, const std::string& mode) {
  if (mode == "garbage") return std::vector<std::uint8_t>(64, 0xff);
  if (mode != "partial") return {};
  if (x) {
    // Success, protocol 11.0, and 100 words of setup data to come.
    return {1, 0, 11, 0, 0, 0, 100, 0};
  }
  // Object 1 (wl_display), event 0 (error), 64 bytes; only its first 12 come.
  return {1, 0, 0, 0, 0, 0, 64, 0, 2, 0, 0, 0};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 2 ? argv[1] : "", mode = argc > 2 ? argv[2] : "";
  if (!(kind == "x" || (kind == "wayland" && argc > 3)) ||
      !(mode == "silent" || mode == "partial" || mode == "garbage")) {
    std::fputs("usage: mute_server x|wayland silent|partial|garbage [PATH]\n", stderr);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGTERM, onTerm);
  std::signal(SIGINT, onTerm);
  int number = 0;
  const int listener = kind == "x" ? listenX(number) : listenAt(argv[3]);
  if (listener < 0) {
    std::perror("mute_server: cannot listen");
    return 1;
  }
  if (kind == "x") {
    std::printf("%d\n", number);
  } else {
    std::puts("listening");
  }
  std::fflush(stdout);
  const std::vector<std::uint8_t> answer = answerFor(kind == "x", mode);
  std::vector<pollfd> fds{{listener, POLLIN, 0}};
  std::vector<bool> answered{true};
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (std::size_t k = fds.size(); k-- > 1;) {
      if (!fds[k].revents) continue;
      char bytes[4096];
      if (read(fds[k].fd, bytes, sizeof bytes) <= 0) {
        // The client went: its connection goes too.
        close(fds[k].fd);
        fds.erase(fds.begin() + long(k));
        answered.erase(answered.begin() + long(k));
        continue;
      }
      if (!answered[k]) {
        answered[k] = true;
        if (!answer.empty()) {
          [[maybe_unused]] const ssize_t w = write(fds[k].fd, answer.data(), answer.size());
        }
      }
    }
    if (fds[0].revents & POLLIN) {
      const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        fds.push_back({c, POLLIN, 0});
        answered.push_back(false);
      }
    }
  }
}
