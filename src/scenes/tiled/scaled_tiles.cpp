// Scaled-tile scenes 32 to 40. A copy of dot i with scale q at column offset o lies at
// dotX * q + (SW / P) * o, so the copies of all dots fill columns o to o + q. In the pairs the
// narrow copy (q) and the wide copy (2 - q) together fill exactly two columns. The dot loop is
// always the outermost loop, so the whole drawn area thickens at the same pace.
#include "scenes/tiled/scaled_tiles.hpp"

#include "engine/dot_field.hpp"
#include "scenes/strip/strip_pass.hpp"

namespace stereo {

namespace {

// Scenes 33 and 37 to 40: for each dot, for each column pair c (cFirst to cLast in steps of 2),
// for each row r (rFirst to rLast): the narrow copy at column c, then the wide copy from
// (c + 1) - d, which is c + q, to c + 2. No yields.
void squeezePairs(Tick& tick, int cFirst, int cLast, int rFirst, int rLast, double q, double w,
                  double d) {
  const SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  const int m = st.tileDivisor;
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    for (int c = cFirst; c <= cLast; c += 2) {
      for (int r = rFirst; r <= rLast; ++r) {
        const double row = y + (sh / m) * r;
        plotDot(tick, i, x * q + (sw / p) * c, row);
        plotDot(tick, i, x * w + (sw / p) * ((c + 1) - d), row);
      }
    }
  }
}

// The six plots that scenes 34 and 35 make for each pass of s and t, in order, as
// (scale, column offset, row). Rows t - 1 and t + 3 start with the wide copy, rows t + 1 with the
// narrow one, so the order alternates by pairs of rows.
template <typename PlotAt>
void rowPairPlots(int s, int t, PlotAt&& plotAt) {
  plotAt(1.1, 2 * s, t - 1);
  plotAt(0.9, ((2 * s) + 1) + 0.1, t - 1);
  plotAt(0.9, 2 * s, t + 1);
  plotAt(1.1, ((2 * s) + 1) - 0.1, t + 1);
  plotAt(1.1, 2 * s, t + 3);
  plotAt(0.9, ((2 * s) + 1) + 0.1, t + 3);
}

}  // namespace

void scene32(Tick& tick) {
  reseedField(tick);
  const double sh = tick.state.surfaceHeight;
  const double m = tick.state.tileDivisor;
  // M / 6 is 1 with six tiles; band n starts at ((SH / M) * M) / 6 times n, formed in that order.
  const double k = m / 6;
  const double band = ((sh / m) * m) / 6;
  // The cosine runs from 1.2 at the top of a band to nearly 0.8 at its bottom, the mirrored one
  // back again, so the factor is continuous across every band border.
  const StretchFunction down = StretchFunction::cosine(0.2);
  const StretchFunction up = StretchFunction::mirroredCosine(0.2);
  drawStripBands(tick, 800, m, StripBand{[&](double y) { return k * y; }, down},
                 StripBand{[&](double y) { return band + k * y; }, up},
                 StripBand{[&](double y) { return band * 2 + k * y; }, down},
                 StripBand{[&](double y) { return band * 3 + k * y; }, up},
                 StripBand{[&](double y) { return band * 4 + k * y; }, down},
                 StripBand{[&](double y) { return band * 5 + k * y; }, up});
  drawGuideDots(tick);
}

namespace {

// Scenes 33 and 37: the plain tiled field with a hole over columns 2 and 3, from (SH / M) * top
// to (SH / M) * bottom, filled by the column pair 2 in rows rFirst to rLast.
void pairsInHole(Tick& tick, int top, int bottom, int rFirst, int rLast) {
  drawTiledField(tick);
  const SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  const int m = st.tileDivisor;
  tick.surface.fillBox(float((sw / p) * 2), float((sh / m) * top), float((sw / p) * 4),
                       float((sh / m) * bottom), 0);
  squeezePairs(tick, 2, 2, rFirst, rLast, 0.9, 1.1, 0.1);
  drawGuideDots(tick);
}

}  // namespace

// A block of 2 x 2 tiles: rows t - 1 for t = 3 to 4.
void scene33(Tick& tick) {
  pairsInHole(tick, 2, 4, 3 - 1, 4 - 1);
}

void scene34(Tick& tick) {
  reseedField(tick);
  const SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  // M / 6 is 1 with six tiles; it is kept so the layout follows the tile count as written.
  const double k = double(st.tileDivisor) / 6;
  // Phase 1: columns 0, 1, 4 and 5, one yield per plot.
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    for (int a = 0; a <= 1; ++a) {
      for (int b = 0; b <= 1; ++b) {
        for (int t = 0; t <= 5; ++t) {
          plotDot(tick, i, k * (x + (sw / p) * ((a * 4) + b)), k * (y + (sh / p) * t));
          tick.yieldEvents();
        }
      }
    }
  }
  tick.yieldEvents();
  // Phase 2: the pairs in columns 2 and 3, without yields.
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    const int s = 1;
    for (int t = 1; t <= 2; ++t) {
      rowPairPlots(s, t, [&](double scale, double o, int r) {
        plotDot(tick, i, k * (x * scale + (sw / p) * o), k * (y + (sh / p) * r));
      });
    }
  }
  drawGuideDots(tick);
}

void scene35(Tick& tick) {
  const SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  const int m = st.tileDivisor;
  const double lastS = (double(m) / 2) - 1;
  // The tick's own field, three column pairs over the whole screen, no yields.
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    for (int s = 0; s <= lastS; ++s) {
      for (int t = 1; t <= 2; ++t) {
        rowPairPlots(s, t, [&](double scale, double o, int r) {
          plotDot(tick, i, x * scale + (sw / p) * o, ((y + (sh / m) * r) * m) / 6);
        });
      }
    }
  }
  drawGuideDots(tick);
}

void scene36(Tick& tick) {
  reseedField(tick);
  const SaverState& st = tick.state;
  const double sw = st.surfaceWidth, sh = st.surfaceHeight;
  const double p = tick.periodDivisor;
  // s and t run to 13 though only up to 7 reach the surface; the rest is clipped. No yields.
  for (int i = 1; i <= 800; ++i) {
    setPenForDot(tick, i);
    const double x = st.dotX[i][1], y = st.dotY[i][1];
    for (int s = 1; s <= 13; s += 2) {
      for (int t = 1; t <= 13; t += 2) {
        // Even rows: narrow copy first. Odd rows: wide copy first.
        plotDot(tick, i, x * 0.85 + (sw / p) * (s - 1), y + (sh / p) * (t - 1));
        plotDot(tick, i, x * 1.15 + (sw / p) * (s - 0.15), y + (sh / p) * (t - 1));
        plotDot(tick, i, x * 0.85 + (sw / p) * s, y + (sh / p) * (t - 2));
        plotDot(tick, i, x * 1.15 + (sw / p) * ((s - 1) - 0.15), y + (sh / p) * (t - 2));
      }
    }
  }
  drawGuideDots(tick);
}

// A band of full height: rows t - 1 for t = 1 to M. (SH / M) * 0 is the top edge, 0.
void scene37(Tick& tick) {
  const int m = tick.state.tileDivisor;
  pairsInHole(tick, 0, m, 1 - 1, m - 1);
}

void scene38(Tick& tick) {
  const int m = tick.state.tileDivisor;
  // Pairs s - 2 for s = 2 to M in steps of 2; rows t - 1 for t = 1 to M.
  squeezePairs(tick, 2 - 2, m - 2, 1 - 1, m - 1, 0.9, 1.1, 0.1);
  drawGuideDots(tick);
}

void scene40(Tick& tick) {
  const int m = tick.state.tileDivisor;
  squeezePairs(tick, 2 - 2, m - 2, 1 - 1, m - 1, 0.85, 1.15, 0.15);
  drawGuideDots(tick);
}

}  // namespace stereo
