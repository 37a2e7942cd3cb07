// The falling discs and squares and their seven scenes. These scenes switch the surface to pixels
// and leave it so: the ticks that follow draw in pixels until a scene switches to twips.
#include "scenes/overlay/falling_blobs.hpp"

#include <algorithm>
#include <cmath>

#include "scenes/overlay/overlay_scene.hpp"
#include "scenes/tiled/warped_tiles.hpp"

namespace stereo {

using F = StretchFunction;

namespace {

// Fills screenCopy(x, y) = readPixel(x, y) for x = 1..SW, y = 1..SH; column SW and row SH lie
// just off the surface and hold the outside marker. Reads change nothing, so the rows are read
// in the order the memory lies in; no events are handled meanwhile.
void saveSurface(Tick& tick) {
  SaverState& st = tick.state;
  const long columns = long(std::floor(st.surfaceWidth));
  const long rows = long(std::floor(st.surfaceHeight));
  st.sizeScreenCopy(columns + 1, rows + 1);
  constexpr long kChunk = 512;
  Colour read[kChunk];
  for (long y = 1; y <= rows; ++y) {
    for (long x = 1; x <= columns; x += kChunk) {
      const int n = int(std::min(kChunk, columns - x + 1));
      tick.surface.readRow(x, y, n, read);
      st.screenCopy.setRow(x, y, n, read);
    }
  }
}

template <bool kDisc>
void fallingBlobs(Tick& tick) {
  SaverState& st = tick.state;
  drawGuideDots(tick);
  if constexpr (!kDisc) {
    st.surfaceWidth = tick.surface.scaleWidth();
    st.surfaceHeight = tick.surface.scaleHeight();
  }
  // Taken after the guide dots, so that they come back wherever a blob covered them.
  saveSurface(tick);
  tick.surface.setPenWidth(1);
  const double SW = st.surfaceWidth, SH = st.surfaceHeight;
  const double M = st.tileDivisor;
  const Colour white = palette16(15);
  for (int pass = 1; pass <= 2; ++pass) {
    const double r1 = tick.nextRandom();
    const double r2 = tick.nextRandom();
    double r3 = tick.nextRandom();
    for (long row = 1; row <= SH; row += 5) {
      const double y = double(row);
      // Size and spacing pulse with y alone: every 150 pixels the same sequence. The drawn r3
      // is replaced before any lane is placed.
      const double q = double(row % 150) / 5 - 15;
      const int d = int(std::floor(std::fabs(q) + 10));
      r3 = std::fabs(q + 1) / 10;
      double laneX[11];
      for (int j = 1; j <= 10; ++j) {
        laneX[j] = std::floor((SW / 2 + (r1 - 0.5) * 2 * y) +
                              SW / (M / 2 + 3 * r3) * ((j - 5) - (r2 - 0.5)));
      }
      // Whether point (a, b) of the blob at lane position x is drawn. A lane left of the surface
      // draws nothing at all; the right edge cuts point by point.
      const double half = d / 2.0;
      auto passes = [&](double x, int a, int b) {
        if constexpr (kDisc) {
          if (!((a - half) * (a - half) + (b - half) * (b - half) < half * half)) return false;
        }
        return x >= 0 && x + a <= SW;
      };
      for (int j = 1; j <= 10; ++j) {
        const double x = laneX[j];
        for (int a = 1; a <= d; ++a) {
          for (int b = 1; b <= d; ++b) {
            if (passes(x, a, b)) tick.surface.plot(float(x + a), float(y + b), white);
            tick.yieldEvents();
          }
        }
      }
      // Every point comes back from the copy of the whole surface, so overlapping blobs are
      // put back whole too. Points off the surface were never seen and are skipped.
      for (int j = 1; j <= 10; ++j) {
        const double x = laneX[j];
        for (int a = 1; a <= d; ++a) {
          for (int b = 1; b <= d; ++b) {
            if (passes(x, a, b) && x + a < SW && y + b < SH) {
              tick.surface.plot(float(x + a), float(y + b), st.screenCopy.at(long(x) + a, row + b));
            }
            tick.yieldEvents();
          }
        }
      }
    }
  }
  tick.host.rearmTimer(1000);
}

// Scene 51's field: the warped checkerboard of the strong warps, its blocks s, t = 0..M / 2 - 1.
void drawWarpedCheckerboard(Tick& tick) {
  drawWarpCheckerboard(tick, 1.15, true, 0.85, tick.state.tileDivisor / 2 - 1);
}

// A sawtooth of M bands, each 1.3 at its top falling to 1; the row is multiplied by M, then
// divided by the number 6.
void drawScaledSawtooth(Tick& tick) {
  const double SH = tick.state.surfaceHeight, M = tick.state.tileDivisor;
  drawSawtoothBands(
      tick, 800, tick.state.tileDivisor,
      [=](double dotY, int j) { return (dotY + SH / M * (j - 1)) * M / 6; }, F::fallingRamp(0.3),
      M);
}

}  // namespace

void fallingDiscs(Tick& tick) {
  fallingBlobs<true>(tick);
}

void fallingSquares(Tick& tick) {
  fallingBlobs<false>(tick);
}

// A fold along the middle, with discs.
void scene46(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  drawTwoHalves(tick, F::risingRamp(0.6), F::fallingRamp(0.6));
  fallingDiscs(tick);
}

// One arch, 1.6 at mid-height, with discs.
void scene47(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  tick.yieldEvents();
  drawWholeHeightBand(tick, F::sineArch(0.6));
  fallingDiscs(tick);
}

// The same arch with squares.
void scene48(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  tick.yieldEvents();
  drawWholeHeightBand(tick, F::sineArch(0.6));
  fallingSquares(tick);
}

// The fold with squares.
void scene49(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  drawTwoHalves(tick, F::risingRamp(0.6), F::fallingRamp(0.6));
  fallingSquares(tick);
}

// A sawtooth of six bands with discs.
void scene50(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  tick.yieldEvents();
  drawScaledSawtooth(tick);
  fallingDiscs(tick);
}

// The warped checkerboard with discs.
void scene51(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  drawWarpedCheckerboard(tick);
  fallingDiscs(tick);
}

// A high arch, 1.9 at mid-height, with discs.
void scene52(Tick& tick) {
  openOverlayScene(tick, ScaleMode::pixels);
  drawWholeHeightBand(tick, F::sineArch(0.9));
  fallingDiscs(tick);
}

}  // namespace stereo
