// Box-shift scenes 1 to 9. Each paints the tiled field, erases regions with black boxes and
// fills them again with the tile pattern displaced sideways by a fraction of a period w.
// Products like 3.1 * w and sums like x1 + a * w are formed exactly as written, in double
// precision, so that each box and its redrawn tile meet where the scene says they do.
#include "scenes/tiled/box_shift.hpp"

#include "engine/dot_field.hpp"

namespace stereo {

namespace {

struct Frame {
  double w;  // one repeat period, surfaceWidth / periodDivisor
  double h;  // one tile row, surfaceHeight / tileDivisor
};

Frame frameOf(const Tick& tick) {
  return {tick.state.surfaceWidth / tick.periodDivisor,
          tick.state.surfaceHeight / tick.state.tileDivisor};
}

void erase(Tick& tick, double x1, double y1, double x2, double y2) {
  tick.surface.fillBox(float(x1), float(y1), float(x2), float(y2), 0);
}

// Scenes 1, 2, 4 and 5: one box in band 3, refilled by copies of the tile at the given offsets.
template <int N>
void boxInBandThree(Tick& tick, double boxLeft, double boxRight, const double (&offsets)[N]) {
  const Frame f = frameOf(tick);
  erase(tick, boxLeft * f.w, 3 * f.h, boxRight * f.w, 4 * f.h);
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x1 = tick.state.dotX[i][1], y1 = tick.state.dotY[i][1];
    for (double a : offsets) {
      plotDot(tick, i, x1 + a * f.w, y1 + 3 * f.h);
      tick.yieldEvents();
    }
  }
}

}  // namespace

void scene1(Tick& tick) {
  drawTiledField(tick);
  boxInBandThree(tick, 3.1, 4.1, {3.1});
  drawGuideDots(tick);
}

void scene2(Tick& tick) {
  drawTiledField(tick);
  tick.periodDivisor = tick.periodDivisor + 0.1;
  boxInBandThree(tick, 3, 4, {3});
  drawGuideDots(tick);
}

void scene3(Tick& tick) {
  drawTiledField(tick);
  const Frame f = frameOf(tick);
  const double w = f.w, h = f.h;
  const int last = tick.state.tileDivisor / 2 - 1;
  auto eachTile = [&](auto&& body) {
    for (int s = 0; s <= last; ++s) {
      for (int t = 0; t <= last; ++t)
        body(s, t);
    }
  };
  // Odd bands: tiles starting at 0.1w, 2.1w and 4.1w.
  eachTile([&](int s, int t) {
    erase(tick, (2 * s + 0.1) * w, (2 * t + 1) * h, (2 * s + 1.1) * w, (2 * t + 2) * h);
    tick.yieldEvents();
  });
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x1 = tick.state.dotX[i][1], y1 = tick.state.dotY[i][1];
    eachTile([&](int s, int t) {
      plotDot(tick, i, x1 + (2 * s + 0.1) * w, y1 + (2 * t + 1) * h);
      tick.yieldEvents();
    });
  }
  // Even bands: tiles starting at 1.1w, 3.1w and 5.1w; the last runs past the right edge.
  eachTile([&](int s, int t) {
    erase(tick, (2 * s + 1.1) * w, 2 * t * h, (2 * s + 2.1) * w, (2 * t + 1) * h);
    tick.yieldEvents();
  });
  tick.yieldEvents();
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x1 = tick.state.dotX[i][1], y1 = tick.state.dotY[i][1];
    eachTile([&](int s, int t) {
      plotDot(tick, i, x1 + (2 * s + 1.1) * w, y1 + 2 * t * h);
      tick.yieldEvents();
    });
  }
  drawGuideDots(tick);
}

void scene4(Tick& tick) {
  drawTiledField(tick);
  boxInBandThree(tick, 3.1, tick.state.tileDivisor, {3.1, 4.1, 5.1, 6.1});
  drawGuideDots(tick);
}

void scene5(Tick& tick) {
  drawTiledField(tick);
  boxInBandThree(tick, 2.9, tick.state.tileDivisor, {2.9, 3.9, 4.9, 5.9});
  drawGuideDots(tick);
}

namespace {

// Displacement of bands 1 to 4 in scenes 6 and 7, in periods.
constexpr double kBandShift[5] = {0, 0.2, 0.3, 0.2, 0.1};

}  // namespace

void scene6(Tick& tick) {
  drawTiledField(tick);
  const SaverState& st = tick.state;
  const double w = frameOf(tick).w, sw = st.surfaceWidth, sh = st.surfaceHeight;
  for (int r = 1; r <= 4; ++r)
    erase(tick, 2 * w, r * sh / 6, sw, (r + 1) * sh / 6);
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x1 = st.dotX[i][1], y1 = st.dotY[i][1];
    for (int s = 0; s <= 4; ++s) {
      for (int r = 1; r <= 4; ++r) {
        const double x = x1 + (2 + kBandShift[r] + s) * w;
        const double y = y1 + r * sh / 6;
        plotDot(tick, i, x, y);
        // Copies past the right edge wrap round into the strip the shift left empty.
        if (x > sw) plotDot(tick, i, x - 4 * w, y);
      }
      tick.yieldEvents();
    }
  }
  drawGuideDots(tick);
}

void scene7(Tick& tick) {
  drawTiledField(tick);
  const SaverState& st = tick.state;
  const Frame f = frameOf(tick);
  const double w = f.w, sw = st.surfaceWidth, sh = st.surfaceHeight;
  for (int r = 1; r <= 4; ++r)
    erase(tick, 2 * w, r * f.h, 6 * w, (r + 1) * f.h);
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x1 = st.dotX[i][1], y1 = st.dotY[i][1];
    for (int s = 0; s <= 4; ++s) {
      for (int r = 1; r <= 4; ++r) {
        const double x = x1 + (2 - kBandShift[r] + s) * w;
        const double y = y1 + r * sh / 6;
        // Copies that would fall left of the region wrap round to its right.
        if (x > sw / 3) {
          plotDot(tick, i, x, y);
        } else {
          plotDot(tick, i, x + 4 * w, y);
        }
      }
      tick.yieldEvents();
    }
  }
  drawGuideDots(tick);
}

namespace {

// Scenes 8 and 9: one band of one segment. The condition is evaluated, the dot plotted at x if it
// holds, and the yield follows either way.
void rampBand(Tick& tick, int i, int t, double h, double x, bool plotIt) {
  if (plotIt) plotDot(tick, i, x, tick.state.dotY[i][1] + t * h);
  tick.yieldEvents();
}

void eraseRampRegion(Tick& tick, const Frame& f) {
  erase(tick, 1.9 * f.w, f.h, 6 * f.w, 5 * f.h);
}

}  // namespace

void scene8(Tick& tick) {
  drawTiledField(tick);
  const Frame f = frameOf(tick);
  const double w = f.w, h = f.h;
  eraseRampRegion(tick, f);
  const int lastS = tick.state.tileDivisor - 1;
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x1 = tick.state.dotX[i][1];
    for (int t = 1; t <= 4; ++t)
      rampBand(tick, i, t, h, x1 + 1.9 * w, x1 + 1.9 * w < 2.8 * w);
    for (int t = 1; t <= 4; ++t) {
      rampBand(tick, i, t, h, x1 + 2.8 * w, x1 + 2.8 * w > 2.8 * w && x1 + 2.9 * w < 3.8 * w);
    }
    for (int s = 3; s <= lastS; ++s) {
      for (int t = 1; t <= 4; ++t) {
        const double x = x1 + (s + 0.7) * w;
        rampBand(tick, i, t, h, x, x > 3.7 * w);
      }
    }
  }
  drawGuideDots(tick);
}

void scene9(Tick& tick) {
  drawTiledField(tick);
  const Frame f = frameOf(tick);
  const double w = f.w, h = f.h;
  eraseRampRegion(tick, f);
  const int lastS = tick.state.tileDivisor - 1;
  constexpr int kOuter[2] = {1, 4}, kInner[2] = {2, 3};
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x1 = tick.state.dotX[i][1], y1 = tick.state.dotY[i][1];
    // Segment A.
    for (int t : kOuter)
      rampBand(tick, i, t, h, x1 + 1.9 * w, x1 + 1.9 * w < 2.8 * w);
    for (int t : kInner)
      rampBand(tick, i, t, h, x1 + 1.9 * w, x1 + 1.9 * w < 2.7 * w);
    // Segment B: the inner bands test twice, covering dots on either side of 0.9w.
    for (int t : kOuter) {
      rampBand(tick, i, t, h, x1 + 2.8 * w, x1 + 2.8 * w > 2.8 * w && x1 + 2.9 * w < 3.8 * w);
    }
    for (int t : kInner) {
      const double x = x1 + 2.7 * w, y = y1 + t * h;
      if (x1 + 2.8 * w > 2.8 * w && x1 + 2.9 * w < 3.8 * w) plotDot(tick, i, x, y);
      if (x1 + 2.8 * w < 3.8 * w && x1 + 2.8 * w > 3.7 * w) plotDot(tick, i, x, y);
      tick.yieldEvents();
    }
    // Segment C.
    for (int s = 3; s <= lastS; ++s) {
      for (int t : kOuter) {
        const double x = x1 + (s + 0.7) * w;
        rampBand(tick, i, t, h, x, x > 3.7 * w);
      }
      for (int t : kInner) {
        rampBand(tick, i, t, h, x1 + (s + 0.6) * w, x1 + (s + 0.7) * w > 3.8 * w);
      }
    }
  }
  drawGuideDots(tick);
}

}  // namespace stereo
