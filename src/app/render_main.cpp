// stereosaver-render: runs the saver's ticks headless and writes the last picture to PNG, and
// with --frames the pictures the window would show while the ticks draw.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "app/command_line.hpp"
#include "app/depthmap/depth_map_file.hpp"
#include "app/render/contact_sheet.hpp"
#include "app/render/depth_reveal.hpp"
#include "app/render/output_path.hpp"
#include "app/render/png_file.hpp"
#include "app/render_options.hpp"
#include "app/standard_streams.hpp"
#include "engine/depth_picture.hpp"
#include "engine/tick.hpp"
#include "shell/pacer.hpp"
#include "shell/printable.hpp"
#include "shell/surface/framebuffer_surface.hpp"

namespace {

// The limits that the shell has set (ulimit) on memory, and with `threads` on processes, which a
// failed allocation or thread most likely ran into: " under ulimit -v 102400", or empty when
// none is set.
std::string limitsSet(bool threads) {
  std::string out;
  for (const auto& [resource, option, unit] :
       {std::tuple{RLIMIT_AS, "-v", 1024}, std::tuple{RLIMIT_DATA, "-d", 1024},
        std::tuple{RLIMIT_NPROC, "-u", 1}}) {
    if (resource == RLIMIT_NPROC && !threads) continue;
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    out += out.empty() ? " under ulimit " : ", ulimit ";
    out += option;
    out += ' ';
    out += std::to_string(limit.rlim_cur / rlim_t(unit));
  }
  return out;
}

int fail(const std::string& message) {
  // One line whatever the message quotes (a path may hold a newline).
  std::fprintf(stderr, "stereosaver-render: %s\n", stereo::printable(message).c_str());
  return 2;
}

// The picture goes to the file a row at a time, straight from the surface's colour codes; at a
// pixel scale n, as a width x height picture of n x n blocks, black beyond the drawn ones.
bool commitSurface(stereo::PngFile& png, const stereo::FramebufferSurface& surface, int width,
                   int height, int n) {
  if (n <= 1) {
    return png.commit(surface.width(), surface.height(),
                      [&](int y, std::uint32_t* colours) { surface.expandRow(y, colours); });
  }
  std::vector<std::uint32_t> drawn(std::size_t(surface.width()));
  return png.commit(width, height, [&](int y, std::uint32_t* colours) {
    const int w = surface.width() * n;
    if (y / n < surface.height()) {
      surface.expandRow(y / n, drawn.data());
      for (int x = 0; x < w; ++x)
        colours[x] = drawn[std::size_t(x / n)];
    } else {
      std::fill(colours, colours + w, 0u);
    }
    std::fill(colours + w, colours + width, 0u);
  });
}

// An image of n x n blocks, black beyond them, at width x height; taller where the image holds
// more than the drawn picture (a reveal's scale bar below it).
stereo::Image scaledUp(const stereo::Image& image, int width, int height, int n) {
  if (n <= 1) return image;
  stereo::Image out(width, std::max(height, image.height * n));
  for (int y = 0; y < image.height * n; ++y)
    for (int x = 0; x < image.width * n; ++x)
      out.at(x, y) = image.at(x / n, y / n);
  return out;
}

// Seeds tick k with (S + k - 1) mod 2^32; the rest of a tick runs exactly as in the saver. When
// frames are asked for, every yield is charged as the window charges it.
class RenderHost final : public stereo::Host {
 public:
  RenderHost(std::uint32_t seed, stereo::FramebufferSurface* paced) : next_(seed), paced_(paced) {}
  void yieldEvents() override {
    if (paced_) paced_->charge(stereo::kYieldCost);
  }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return next_++; }

 private:
  std::uint32_t next_;
  stereo::FramebufferSurface* paced_;
};

// Writes DIR/frameNNNNN.png each time the charged drawing time crosses a multiple of 1/F s. The
// time between ticks, when the window only shows a finished picture, is not rendered.
class FrameWriter {
 public:
  FrameWriter(stereo::FramebufferSurface& surface, std::string dir, int fps, int width, int height,
              int pixelScale)
      : surface_(surface),
        dir_(std::move(dir)),
        period_(1'000'000'000ull / std::uint64_t(fps)),
        width_(width),
        height_(height),
        pixelScale_(pixelScale) {
    // "frames/" names frames/frame00001.png, not frames//frame00001.png.
    while (dir_.size() > 1 && dir_.back() == '/')
      dir_.pop_back();
    surface_.setCosts(stereo::kOperationCosts);
    surface_.setChargeLimit(period_, onLimit, this);
  }

  // The first failure, if any; drawing goes on unpaced after it so that the tick can end.
  const std::string& error() const { return error_; }

  // The finished picture, unless the last frame already shows it.
  void finish() {
    if (surface_.charged() > shownAt_) write();
  }

 private:
  static void onLimit(void* self) { static_cast<FrameWriter*>(self)->boundary(); }

  void boundary() {
    // One operation may cross several boundaries: each gets its frame, so time stays true.
    while (error_.empty() && surface_.charged() >= next_) {
      write();
      next_ += period_;
    }
    surface_.setChargeLimit(error_.empty() ? next_ : UINT64_MAX, onLimit, this);
  }

  void write() {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05ld.png", ++count_);
    shownAt_ = surface_.charged();
    std::string target;
    error_ = stereo::outputFile(dir_ + name, target);
    if (!error_.empty()) return;
    stereo::PngFile png(target);
    if (!png.ok() || !commitSurface(png, surface_, width_, height_, pixelScale_)) {
      error_ = png.error();
    }
  }

  stereo::FramebufferSurface& surface_;
  std::string dir_;
  std::uint64_t period_;
  int width_, height_, pixelScale_;
  std::uint64_t next_ = period_;
  std::uint64_t shownAt_ = 0;
  long count_ = 0;
  std::string error_;
};

}  // namespace

namespace {

int render(const stereo::RenderOptions& o);

}  // namespace

int main(int argc, char** argv) {
  stereo::openMissingStandardStreams("stereosaver-render", 2);
  stereo::ignoreBrokenPipes();
  // Interrupted, the renderer leaves no half-written picture behind.
  stereo::PngFile::removeTemporariesOnSignals();
  stereo::RenderOptions o;
  const std::string error = stereo::parseRenderOptions({argv + 1, argv + argc}, o);
  if (!error.empty()) return fail(error);
  if (o.help) return stereo::printToStandardOutput("stereosaver-render", stereo::kRenderUsage);
  if (o.version) {
    return stereo::printToStandardOutput(
        "stereosaver-render", std::string("stereosaver-render ") + stereo::kVersion + "\n");
  }
  if (o.list) {
    std::string list;
    for (int n = 1; n <= stereo::kSceneCount; ++n) {
      char number[16];  // room for any int: the compiler checks the format against it
      std::snprintf(number, sizeof number, "%2d  ", n);
      list += number;
      list += stereo::sceneEntry(n).description;
      list += '\n';
    }
    return stereo::printToStandardOutput("stereosaver-render", list);
  }
  // Unwound by now: the temporary files are gone, as after any refusal.
  const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
  try {
    return render(o);
  } catch (const std::bad_alloc&) {
    return fail("not enough memory to render " + size + limitsSet(false));
  } catch (const std::system_error& e) {
    // A thread or a lock the system would not give.
    return fail("cannot render " + size + ": " + e.code().message() + limitsSet(true));
  }
}

namespace {

int render(const stereo::RenderOptions& o) {
  // Every path is looked at before anything is drawn or made.
  std::string sheetFile, outFile, revealFile;
  for (const auto& [path, target] :
       {std::pair{&o.contactSheet, &sheetFile}, std::pair{&o.out, &outFile},
        std::pair{&o.reveal, &revealFile}}) {
    if (path->empty()) continue;
    if (const std::string refusal = stereo::outputFile(*path, *target); !refusal.empty())
      return fail(refusal);
  }
  // One file for two pictures would keep only the later one, however the paths spell it.
  if (!o.reveal.empty()) {
    const bool sheet = !o.contactSheet.empty();
    if (stereo::sameFile(revealFile, sheet ? sheetFile : outFile))
      return fail(sheet ? "--reveal and --contact-sheet name the same file"
                        : "--reveal and --out name the same file");
  }
  if (!o.contactSheet.empty()) {
    stereo::PngFile sheetPng(sheetFile);
    if (!sheetPng.ok()) return fail(sheetPng.error());
    std::unique_ptr<stereo::PngFile> depthPng;  // with --reveal, the sheet of depth maps
    if (!o.reveal.empty()) {
      depthPng = std::make_unique<stereo::PngFile>(revealFile);
      depthPng->filterRows();
      if (!depthPng->ok()) return fail(depthPng->error());
    }
    const stereo::ContactSheets sheets = stereo::renderContactSheets(
        o.seed, o.width, o.height, o.twipsPerPixel, depthPng != nullptr);
    if (!sheetPng.commit(sheets.dots.pixels.data(), sheets.dots.width, sheets.dots.height))
      return fail(sheetPng.error());
    if (depthPng &&
        !depthPng->commit(sheets.depth.pixels.data(), sheets.depth.width, sheets.depth.height))
      return fail(depthPng->error());
    return 0;
  }
  // Depth maps that are missing, not PNG files or too large are refused before anything is made.
  std::vector<std::string> depthFiles;
  if (!o.depth.empty()) {
    if (const std::string refusal = stereo::listDepthMaps(o.depth, depthFiles); !refusal.empty())
      return fail(refusal);
    for (const std::string& file : depthFiles)
      if (const std::string refusal = stereo::checkDepthMapHeader(file); !refusal.empty())
        return fail(refusal);
  }
  stereo::PngFile png(outFile);
  if (!png.ok()) return fail(png.error());
  std::unique_ptr<stereo::PngFile> revealPng;
  if (!o.reveal.empty()) {
    revealPng = std::make_unique<stereo::PngFile>(revealFile);
    revealPng->filterRows();
    if (!revealPng->ok()) return fail(revealPng->error());
  }
  if (!o.framesDir.empty()) {
    if (const std::string refusal = stereo::makeFolders(o.framesDir); !refusal.empty())
      return fail(refusal);
  }

  auto state = std::make_unique<stereo::SaverState>();
  stereo::FramebufferSurface surface(o.width / o.pixelScale, o.height / o.pixelScale,
                                     o.twipsPerPixel);
  std::unique_ptr<FrameWriter> frames;
  if (!o.framesDir.empty()) {
    frames =
        std::make_unique<FrameWriter>(surface, o.framesDir, o.fps, o.width, o.height, o.pixelScale);
  }
  RenderHost host(o.seed, frames ? &surface : nullptr);
  std::string mapFile;  // the depth map read last, and its greys
  stereo::GreyImage map;
  for (long k = 1; k <= o.ticks; ++k) {
    if (!depthFiles.empty()) {
      // Tick k draws the k-th map, starting the list over after the last, as the saver does.
      const std::string& file = depthFiles[std::size_t((k - 1) % long(depthFiles.size()))];
      if (file != mapFile) {
        mapFile.clear();
        if (const std::string refusal = stereo::readDepthMap(file, map); !refusal.empty())
          return fail(refusal);
        mapFile = file;
      }
      stereo::runDepthTick(*state, surface, host, map);
      if (frames && !frames->error().empty()) return fail(frames->error());
      continue;
    }
    int forced = 0;
    if (!o.scenes.empty())
      forced = o.scenes[std::size_t(std::min<long>(k, long(o.scenes.size())) - 1)];
    stereo::runTick(*state, surface, host, forced);
    if (frames && !frames->error().empty()) return fail(frames->error());
  }
  if (frames) {
    frames->finish();
    if (!frames->error().empty()) return fail(frames->error());
  }
  // The depth first: a reveal that cannot be made (no memory left) leaves no picture either.
  stereo::Image reveal;
  if (revealPng) {
    // A depth map's reveal gives back its greys, where the map has them.
    const stereo::RevealStyle& style =
        depthFiles.empty() ? stereo::kSceneReveal : stereo::kDepthMapReveal;
    reveal = scaledUp(stereo::revealImage(stereo::matchRepeats(surface.expandColours().data(),
                                                               surface.width(), surface.height()),
                                          style),
                      o.width, o.height, o.pixelScale);
  }
  if (!commitSurface(png, surface, o.width, o.height, o.pixelScale)) return fail(png.error());
  if (revealPng && !revealPng->commit(reveal.pixels.data(), reveal.width, reveal.height))
    return fail(revealPng->error());
  return 0;
}

}  // namespace
