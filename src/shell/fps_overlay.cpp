// Frame rate and load, in the built-in 5 x 7 font.
#include "shell/fps_overlay.hpp"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "shell/surface/glyphs.hpp"

namespace stereo {

namespace {

std::int64_t cpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Room for "Load: 100.0%" and a little more, two lines, a pixel of margin per side.
constexpr int kColumns = 13, kCell = 6, kLine = 9;

}  // namespace

FpsOverlay::FpsOverlay(std::int64_t now)
    : since_(now), nextUpdate_(now + 1'000'000'000), cpuSince_(cpuNow()) {}

bool FpsOverlay::update(std::int64_t now) {
  if (now < nextUpdate_) return false;
  const std::int64_t cpu = cpuNow();
  const double wall = double(now - since_);
  const double fps = wall > 0 ? frames_ * 1e9 / wall : 0.0;
  const double load = wall > 0 ? 100.0 * double(cpu - cpuSince_) / wall : 0.0;
  std::snprintf(lines_[0], sizeof lines_[0], "FPS: %5.1f", fps < 999.9 ? fps : 999.9);
  std::snprintf(lines_[1], sizeof lines_[1], "Load: %5.1f%%", load < 999.9 ? load : 999.9);
  frames_ = 0;
  since_ = now;
  cpuSince_ = cpu;
  nextUpdate_ = now + 1'000'000'000;
  return true;
}

namespace {

// Twice the size on a window of ordinary size, the font's own in a small preview.
int scaleFor(int windowHeight) {
  return windowHeight >= 480 ? 2 : 1;
}

}  // namespace

PixelRect FpsOverlay::box(int windowHeight) const {
  const int s = scaleFor(windowHeight);
  const int h = (2 * kLine + 3) * s;
  return PixelRect{0, windowHeight - h, (kColumns * kCell + 3) * s, windowHeight};
}

void FpsOverlay::draw(int windowHeight,
                      const std::function<void(const PixelRect&, std::uint32_t)>& fill) const {
  const int s = scaleFor(windowHeight);
  const PixelRect b = box(windowHeight);
  fill(b, rgb(kBoxGrey, kBoxGrey, kBoxGrey));
  const std::uint32_t ink = rgb(255, 255, 255);
  for (int line = 0; line < 2; ++line) {
    const int top = b.y0 + (2 + line * kLine) * s;
    const std::size_t n = std::strlen(lines_[line]);
    for (std::size_t i = 0; i < n; ++i) {
      const int left = b.x0 + (2 + int(i) * kCell) * s;
      forEachGlyphCell(lines_[line][i], [&](int x, int y) {
        fill(PixelRect{left + x * s, top + y * s, left + x * s + s, top + y * s + s}, ink);
      });
    }
  }
}

}  // namespace stereo
