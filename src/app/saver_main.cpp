// stereosaver: the full-screen saver (a second copy exits at once), or with --wallpaper the same
// pictures as a Wayland desktop's wallpaper.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/depthmap/depth_map_list.hpp"
#include "app/saver_options.hpp"
#include "app/standard_streams.hpp"
#include "shell/printable.hpp"
#include "shell/quick_exit.hpp"
#include "shell/resource_limits.hpp"
#include "shell/single_instance.hpp"
#include "shell/wayland/form1.hpp"
#include "shell/x11/form1.hpp"

namespace {

// SIGINT, SIGTERM and SIGHUP are close requests: the saver ends at once with status 0, wherever it
// is, and the server puts the cursor back with its windows gone.
void endAtOnce(int) {
  stereo::quickExit(0);
}

std::string noDisplayLine(const std::string& reason) {
  return "stereosaver: no display to run on (" + reason + ")\n";
}

// Runs the saver until it ends; what it cannot go on without (memory, say) is thrown.
int runSaver(const stereo::SaverOptions& options);

}  // namespace

int main(int argc, char** argv) {
  stereo::openMissingStandardStreams("stereosaver", 1);
  stereo::ignoreBrokenPipes();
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
  return stereo::runNamingLimits("stereosaver", [&] { return runSaver(options); });
}

namespace {

int runSaver(const stereo::SaverOptions& options) {
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  const char* xDisplay = std::getenv("DISPLAY");
  // Without a display named there is nothing to run on, nor a session to keep a second copy out
  // of (another program run the same way must not make this one look like a second copy).
  if (!(waylandDisplay && *waylandDisplay) && !(xDisplay && *xDisplay)) {
    std::fputs("stereosaver: no display to run on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
               stderr);
    return 1;
  }

  // A wallpaper is a layer of the Wayland desktop and nothing else.
  if (options.wallpaper && !(waylandDisplay && *waylandDisplay)) {
    std::fputs("stereosaver: --wallpaper needs a Wayland compositor (WAYLAND_DISPLAY is not set)\n",
               stderr);
    return 1;
  }

  // A wallpaper keeps no one out, and is kept out by no one: a saver over it, or another
  // wallpaper (each then draws its own), is the user's choice.
  std::optional<stereo::SingleInstance> instance;
  if (!options.wallpaper) {
    instance.emplace();
    if (instance->alreadyRunning()) {
      // A saver that silently never starts is the worst outcome: say why, once.
      if (!instance->unanswered().empty()) {
        std::fprintf(stderr,
                     "stereosaver: not starting: the one-copy socket @%s takes no connection (a "
                     "stopped copy, or another user holding the name)\n",
                     stereo::printable(instance->unanswered()).c_str());
      }
      return 0;
    }
    // Later copies connect to the sockets held: they need answering.
    if (instance->holdsSockets()) {
      try {
        std::thread([&instance] { instance->serveCheckers(); }).detach();
      } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "cannot start a thread to answer later copies");
      }
    }
  }

  stereo::PictureOptions pictures;
  pictures.scenes = options.scenes;
  if (!options.depth.empty()) {
    // A map that cannot be read is one line, and the others go on; with none, the scenes do.
    auto maps = std::make_shared<stereo::DepthMapList>(options.depth, [](const std::string& why) {
      std::fprintf(stderr, "%s: %s\n", "stereosaver", stereo::printable(why).c_str());
    });
    if (maps->size() > 0) pictures.depthMaps = std::move(maps);
  }
  pictures.fixedSeed = options.seedGiven ? options.seed : stereo::environmentSeed();
  stereo::LayoutOptions layout;
  layout.periodMm = options.periodMm;
  layout.dpi = options.dpi;
  layout.pixelScale = options.pixelScale;

  struct sigaction action {};
  action.sa_handler = endAtOnce;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGTERM, SIGINT, SIGHUP})
    sigaction(s, &action, nullptr);

  // Wayland where a compositor answers (also when DISPLAY names its Xwayland), X11 elsewhere;
  // SDL_VIDEODRIVER=x11 or =wayland, as programs built on SDL take it, asks for one of them.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string asked = driver ? driver : "";
  const bool x11Only = asked == "x11", waylandOnly = asked == "wayland";
  std::string reason;
  const stereo::wayland::Form1Options wayland{pictures, layout, options.wallpaper};
  if (options.wallpaper) {
    if (auto form1 = stereo::wayland::Form1::open(wayland, reason)) form1->run();
    std::fprintf(stderr, "stereosaver: no wallpaper (%s)\n", reason.c_str());
    return 1;
  }
  if (!x11Only && ((waylandDisplay && *waylandDisplay) || waylandOnly)) {
    if (auto form1 = stereo::wayland::Form1::open(wayland, reason)) form1->run();
  }
  if (!waylandOnly && xDisplay && *xDisplay) {
    if (auto connection = stereo::X11Connection::open("stereosaver", reason, noDisplayLine)) {
      stereo::x11::Form1Options form;
      form.pictures = pictures;
      form.layout = layout;
      stereo::x11::Form1 form1(*connection, form);
      form1.run();
    }
  }
  std::fputs(
      noDisplayLine(reason.empty() ? "DISPLAY or WAYLAND_DISPLAY is not usable" : reason).c_str(),
      stderr);
  return 1;
}

}  // namespace
