// Test doubles: a surface and a host that record the exact stream of operations.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/tick.hpp"
#include "shell/surface/framebuffer_surface.hpp"

namespace stereo::testing {

struct Op {
  enum Kind { plot, line, box, pen, clear, background, scale, yield, rearm };
  Kind kind;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Colour colour = 0;
  int value = 0;  // pen width, scale mode or timer period

  bool operator==(const Op&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Op& op);

inline Op plotOp(float x, float y, Colour c) {
  return {Op::plot, x, y, 0, 0, c, 0};
}
inline Op boxOp(float x1, float y1, float x2, float y2) {
  return {Op::box, x1, y1, x2, y2, 0, 0};
}
inline Op lineOp(float x1, float y1, float x2, float y2, Colour c) {
  return {Op::line, x1, y1, x2, y2, c, 0};
}
inline Op penOp(int width) {
  return {Op::pen, 0, 0, 0, 0, 0, width};
}
inline Op yieldOp() {
  return {Op::yield};
}

// Passes every operation on to a real software surface (so pixels can be checked) and appends it
// to a log shared with the host, so that yields and drawing interleave in one stream.
class RecordingSurface final : public DrawingSurface {
 public:
  RecordingSurface(std::vector<Op>& log, int width, int height, double twipsPerPixel = 15)
      : log_(log), fb_(width, height, twipsPerPixel) {}

  double scaleWidth() const override { return fb_.scaleWidth(); }
  double scaleHeight() const override { return fb_.scaleHeight(); }
  void setScaleMode(ScaleMode mode) override {
    log_.push_back({Op::scale, 0, 0, 0, 0, 0, int(mode)});
    fb_.setScaleMode(mode);
  }
  void setPenWidth(int width) override {
    log_.push_back(penOp(width));
    fb_.setPenWidth(width);
  }
  void setBackgroundColor(Colour c) override {
    log_.push_back({Op::background, 0, 0, 0, 0, c, 0});
    fb_.setBackgroundColor(c);
  }
  void clear() override {
    log_.push_back({Op::clear});
    fb_.clear();
  }
  void plot(float x, float y, Colour c) override {
    log_.push_back(plotOp(x, y, c));
    fb_.plot(x, y, c);
  }
  void drawLine(float x1, float y1, float x2, float y2, Colour c) override {
    log_.push_back(lineOp(x1, y1, x2, y2, c));
    fb_.drawLine(x1, y1, x2, y2, c);
  }
  void fillBox(float x1, float y1, float x2, float y2, Colour c) override {
    log_.push_back({Op::box, x1, y1, x2, y2, c, 0});
    fb_.fillBox(x1, y1, x2, y2, c);
  }
  Colour readPixel(float x, float y) const override { return fb_.readPixel(x, y); }

  FramebufferSurface& framebuffer() { return fb_; }

 private:
  std::vector<Op>& log_;
  FramebufferSurface fb_;
};

// Logs yields and re-arms; tick k gets seed (first + k - 1), as the renderer does.
class RecordingHost final : public Host {
 public:
  explicit RecordingHost(std::vector<Op>& log, std::uint32_t firstSeed = 1)
      : log_(log), seed_(firstSeed) {}
  void yieldEvents() override { log_.push_back(yieldOp()); }
  void rearmTimer(int ms) override { log_.push_back({Op::rearm, 0, 0, 0, 0, 0, ms}); }
  std::uint32_t randomSeed() override { return seed_++; }

 private:
  std::vector<Op>& log_;
  std::uint32_t seed_;
};

// Counts without recording: for runs where only totals matter.
class CountingHost final : public Host {
 public:
  explicit CountingHost(std::uint32_t firstSeed = 1) : seed_(firstSeed) {}
  void yieldEvents() override { ++yields; }
  void rearmTimer(int ms) override { lastRearm = ms; }
  std::uint32_t randomSeed() override { return seed_++; }
  long yields = 0;
  int lastRearm = 0;

 private:
  std::uint32_t seed_;
};

// A scene run on a small surface with a recording surface and host. The state starts as the
// saver's does; tests may set the field before calling a routine directly.
struct SceneBench {
  explicit SceneBench(int width = 120, int height = 60, double twipsPerPixel = 1,
                      std::uint32_t firstSeed = 1)
      : state(std::make_unique<SaverState>()),
        surface(log, width, height, twipsPerPixel),
        host(log, firstSeed) {
    state->surfaceWidth = surface.scaleWidth();
    state->surfaceHeight = surface.scaleHeight();
  }

  // A tick context for calling a scene routine directly, with periodDivisor 6.
  Tick tick() { return Tick{*state, surface, host}; }

  // Puts dot i at copy-1 position (x, y) with colour index c, and the tick's five tile copies.
  void setDot(int i, double x, double y, int c) {
    SaverState& st = *state;
    st.dotX[i][1] = x;
    st.dotY[i][1] = y;
    st.dotColor[i] = c;
    st.dotSize[i] = 1;
    for (int j = 1; j <= 5; ++j) {
      st.dotX[i][j + 1] = x + (st.surfaceWidth / 6) * j;
      st.dotY[i][j + 1] = y + (st.surfaceHeight / 6) * j;
    }
  }

  long count(Op::Kind kind) const {
    long n = 0;
    for (const Op& op : log)
      n += op.kind == kind;
    return n;
  }

  std::vector<Op> log;
  std::unique_ptr<SaverState> state;
  RecordingSurface surface;
  RecordingHost host;
};

}  // namespace stereo::testing
