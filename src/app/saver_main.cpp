// stereosaver: the full-screen saver. A second copy exits at once.
#include <SDL.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/saver_options.hpp"
#include "app/standard_streams.hpp"
#include "shell/sdl_window.hpp"
#include "shell/single_instance.hpp"

namespace {

// SIGINT, SIGTERM and SIGHUP are taken by one thread and handed to the window as close requests,
// so that they end the saver wherever it is, blocked between ticks or drawing.
sigset_t closeSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void forwardCloseSignals() {
  const sigset_t set = closeSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }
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

  // Blocked before any other thread exists, so that every thread inherits it.
  const sigset_t set = closeSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  const stereo::SingleInstance instance;
  if (instance.alreadyRunning()) return 0;
  if (!instance.usesLockFiles()) std::thread([&instance] { instance.serveCheckers(); }).detach();

  stereo::Form1 form(options.scenes);
  std::thread(forwardCloseSignals).detach();
  form.run();
}
