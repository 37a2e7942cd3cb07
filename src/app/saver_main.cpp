// stereosaver: the full-screen saver. A second copy exits at once.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/saver_options.hpp"
#include "app/standard_streams.hpp"
#include "shell/single_instance.hpp"
#include "shell/x11_form1.hpp"

namespace {

// SIGINT, SIGTERM and SIGHUP are close requests: the saver ends at once with status 0, wherever it
// is, and the server puts the cursor back with its windows gone.
void endAtOnce(int) {
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  stereo::openMissingStandardStreams("stereosaver", 1);
  stereo::SaverOptions options;
  const std::string refusal = stereo::parseSaverOptions({argv + 1, argv + argc}, options);
  if (!refusal.empty()) {
    std::fprintf(stderr, "stereosaver: %s\n", refusal.c_str());
    return 2;
  }
  if (options.help) return stereo::printToStandardOutput("stereosaver", stereo::kSaverUsage);
  if (options.version) {
    return stereo::printToStandardOutput("stereosaver",
                                         std::string("stereosaver ") + stereo::kVersion + "\n");
  }

  const stereo::SingleInstance instance;
  if (instance.alreadyRunning()) return 0;
  // Only the abstract-socket fallback has connections from later copies to answer.
  if (!instance.usesLockFiles()) std::thread([&instance] { instance.serveCheckers(); }).detach();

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
  stereo::x11::Form1Options form;
  form.pictures.scenes = options.scenes;
  form.pictures.fixedSeed = stereo::testSeed();
  form.layout.periodMm = options.periodMm;
  form.layout.dpi = options.dpi;
  stereo::x11::Form1 form1(*connection, form);
  form1.run();
}
