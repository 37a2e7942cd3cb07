// stereosaver: the full-screen saver. A second copy exits at once.
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "shell/single_instance.hpp"
#include "shell/x11_form1.hpp"

namespace {

// SIGINT, SIGTERM and SIGHUP are close requests: the saver ends at once with status 0, wherever it
// is, and the server puts the cursor back with its windows gone.
void endAtOnce(int) {
  _exit(0);
}

}  // namespace

int main() {
  const stereo::SingleInstance instance(stereo::SingleInstance::displayScope());
  if (instance.alreadyRunning()) return 0;

  struct sigaction action {};
  action.sa_handler = endAtOnce;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGTERM, SIGINT, SIGHUP})
    sigaction(s, &action, nullptr);

  auto connection = stereo::X11Connection::open("stereosaver");
  if (!connection) {
    std::fputs("stereosaver: no display to run on (DISPLAY or WAYLAND_DISPLAY is not usable)\n",
               stderr);
    return 1;
  }
  stereo::x11::Form1Options options;
  stereo::x11::Form1 form(*connection, options);
  form.run();
}
