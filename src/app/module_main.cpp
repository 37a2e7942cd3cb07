// stereosaver-module: the saver's stereograms in a window a screen saver host hands over.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/depthmap/depth_map_list.hpp"
#include "app/module_options.hpp"
#include "app/standard_streams.hpp"
#include "shell/printable.hpp"
#include "shell/quick_exit.hpp"
#include "shell/resource_limits.hpp"
#include "shell/x11/module_window.hpp"

namespace {

// What a host sends to stop its module (SIGTERM), and an interrupt or hang-up of the terminal a
// trial runs in: each ends the module at once with status 0, wherever it is.
void endAtOnce(int) {
  stereo::quickExit(0);
}

// xsecurelock's reset after its password prompt closes (SIGUSR1): fresh pictures.
void resetPictures(int) {
  stereo::x11::ModuleWindow::reset();
}

// Runs the module until it ends; what it cannot go on without (memory, say) is thrown.
int runModule(const stereo::ModuleOptions& options);

std::string noDisplayLine(const std::string& reason) {
  return "stereosaver-module: no X display to draw on (" + reason +
         "; the module runs on X11 only)\n";
}

}  // namespace

int main(int argc, char** argv) {
  stereo::openMissingStandardStreams("stereosaver-module", 1);
  stereo::ignoreBrokenPipes();
  const std::vector<std::string> args(argv + 1, argv + argc);
  stereo::ModuleOptions options;
  const std::string refusal =
      stereo::parseModuleOptions(args, std::getenv("XSCREENSAVER_WINDOW"), options);
  if (!refusal.empty()) {
    std::fprintf(stderr, "stereosaver-module: %s\n", refusal.c_str());
    return 2;
  }
  if (options.help)
    return stereo::printToStandardOutput("stereosaver-module", stereo::kModuleUsage);
  if (options.version) {
    return stereo::printToStandardOutput(
        "stereosaver-module", std::string("stereosaver-module ") + stereo::kVersion + "\n");
  }

  struct sigaction action {};
  action.sa_handler = endAtOnce;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGTERM, SIGINT, SIGHUP})
    sigaction(s, &action, nullptr);
  // Without the pipe for it (no descriptor left), a reset ends the module as SIGTERM does.
  if (stereo::x11::ModuleWindow::listenForResets()) action.sa_handler = resetPictures;
  sigaction(SIGUSR1, &action, nullptr);
  return stereo::runNamingLimits("stereosaver-module", [&] { return runModule(options); });
}

namespace {

int runModule(const stereo::ModuleOptions& options) {
  // Hosts hand over X windows: there is no such thing on Wayland.
  std::string reason;
  auto connection = stereo::X11Connection::open("stereosaver-module", reason, noDisplayLine);
  if (!connection) {
    std::fputs(noDisplayLine(reason).c_str(), stderr);
    return 1;
  }
  stereo::PictureOptions pictures;
  pictures.scenes = options.scenes;
  if (!options.depth.empty()) {
    // A map that cannot be read is one line, and the others go on; with none, the scenes do.
    auto maps = std::make_shared<stereo::DepthMapList>(options.depth, [](const std::string& why) {
      std::fprintf(stderr, "%s: %s\n", "stereosaver-module", stereo::printable(why).c_str());
    });
    if (maps->size() > 0) pictures.depthMaps = std::move(maps);
  }
  pictures.fixedSeed = options.seedGiven ? options.seed : stereo::environmentSeed();
  stereo::x11::ModuleWindow window(*connection, options, pictures);
  window.run();
}

}  // namespace
