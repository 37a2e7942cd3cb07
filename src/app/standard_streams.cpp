// Descriptors 0 to 2 kept open, and output to them checked.
#include "app/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace stereo {

void openMissingStandardStreams(const char* program, int failureStatus) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as those below it are open by now.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
      continue;
    }
    const int error = errno;
    if (fcntl(2, F_GETFD) != -1) {
      std::fprintf(stderr, "%s: cannot open /dev/null: %s\n", program, std::strerror(error));
    }
    _exit(failureStatus);
  }
}

void ignoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

int printToStandardOutput(const char* program, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno));
  return 1;
}

}  // namespace stereo
