// The process ends first; a helper sharing its memory frees it afterwards.
#include "shell/quick_exit.hpp"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace stereo {

namespace {

// The helper runs on a stack of its own in the shared memory and makes system calls only.
alignas(64) char helperStack[16 * 1024];

[[gnu::no_sanitize_address]] int helper(void* arg) {
  const int fd = int(reinterpret_cast<long>(arg));
  // It holds no connection or file open but the descriptor on the process: the display server
  // sees the windows go as the process ends.
  if (fd > 0) syscall(SYS_close_range, 0u, unsigned(fd - 1), 0u);
  syscall(SYS_close_range, unsigned(fd + 1), ~0u, 0u);
  pollfd p{fd, POLLIN, 0};
  syscall(SYS_poll, &p, 1, 1000);
  syscall(SYS_exit, 0);
  return 0;
}

}  // namespace

[[noreturn]] void quickExit(int status) {
  // The helper waits for the end of the process through a descriptor of it, taken before the
  // helper closes its copies of the rest.
  const int pidfd = int(syscall(SYS_pidfd_open, getpid(), 0));
  if (pidfd >= 0) {
    clone(&helper, helperStack + sizeof helperStack, CLONE_VM | SIGCHLD,
          reinterpret_cast<void*>(long(pidfd)));
  }
  _exit(status);
}

}  // namespace stereo
