// Repeat matching for the depth reveal, and the reveal picture with its scale bar.
#include "app/depth_reveal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/bitmap_font.hpp"

namespace stereo {

namespace {

// About this many dots fall into one matching window; a window with fewer than kMinDots, or
// whose best shift matches fewer than half of its dots and their partners, has no reliable match.
constexpr double kDotsPerWindow = 16;
constexpr int kMinDots = 4;
constexpr double kMinAgreement = 0.5;
// A window kNarrowRx columns either side of the pixel, as high as the wide one, is tried first;
// it decides where it holds at least kNarrowMinDots coloured pixels, as on a line.
constexpr int kNarrowRx = 3;
constexpr int kNarrowMinDots = 6;
constexpr int kShiftGroup = 5;
// Down the rows of a steep ramp the distance changes by about a pixel a row, so the window
// stays within a few rows.
constexpr int kMaxRows = 9;

struct Search {
  int dmin = 0, dmax = 0;  // shifts tried, in pixels
  int rx = 0, ry = 0;      // the window reaches rx columns and ry rows either side of its centre
  int narrowRx = 0;        // the narrow window's reach, at most rx
  int shifts = 0;          // column sums are kept for shifts dmin .. dmin + shifts - 1
};

Search chooseSearch(const std::uint32_t* pixels, int width, int height, double period) {
  Search s;
  s.dmin = int(std::ceil(0.7 * period));
  s.dmax = std::min(int(std::floor(2 * period)), width - kShiftGroup);
  std::size_t dots = 0;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  for (std::size_t k = 0; k < n; ++k)
    dots += pixels[k] != 0;
  const double density = n ? double(dots) / double(n) : 0;
  const double area = density > 0 ? kDotsPerWindow / density : 1;
  // Wide and low: along a row the repeats of a stretched band keep their spacing, while down
  // the rows of a ramp the spacing changes.
  const int rows = std::clamp(int(std::lround(std::sqrt(area / 8))), 1, kMaxRows);
  s.ry = rows / 2;
  const int rowsUsed = 2 * s.ry + 1;
  s.rx = std::clamp(int(std::lround((area / rowsUsed - 1) / 2)), 2, std::max(2, int(period / 4)));
  s.narrowRx = std::min(kNarrowRx, s.rx);
  s.shifts = s.dmax - s.dmin + kShiftGroup;
  return s;
}

// What a coloured pixel counts as: a lone dot, or part of a line (one of its eight neighbours has
// its colour). The two are counted in the low and high 16 bits of one sum, so that
// the wide window weighs dots and the narrow one lines.
constexpr std::uint32_t kDot = 1, kLinePixel = 1u << 16;

std::vector<std::uint32_t> classify(const std::uint32_t* pixels, int width, int height) {
  std::vector<std::uint32_t> kinds(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = row[x];
      if (c == 0) continue;
      bool line = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if ((dx || dy) && nx >= 0 && nx < width && ny >= 0 && ny < height &&
              pixels[std::size_t(ny) * std::size_t(width) + std::size_t(nx)] == c)
            line = true;
        }
      }
      kinds[std::size_t(y) * std::size_t(width) + std::size_t(x)] = line ? kLinePixel : kDot;
    }
  }
  return kinds;
}

// Adds (or removes) row y's contribution to the column sums: for every shift, whether each
// pixel's colour appears again that many pixels to the right; and how many coloured pixels
// there are at all.
template <bool kAdd>
void slideRow(const std::uint32_t* pixels, const std::uint32_t* kinds, int width, int height, int y,
              const Search& s, std::uint32_t* sums, std::uint32_t* counts, int stride) {
  if (y < 0 || y >= height) return;
  const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
  const std::uint32_t* kind = kinds + std::size_t(y) * std::size_t(width);
  std::uint32_t* c = counts + s.rx;
  for (int x = 0; x < width; ++x)
    c[x] = kAdd ? c[x] + kind[x] : c[x] - kind[x];
  for (int d = s.dmin; d < s.dmin + s.shifts; ++d) {
    std::uint32_t* v = sums + std::size_t(d - s.dmin) * std::size_t(stride) + s.rx;
    const std::uint32_t* ahead = row + d;
    const int last = width - d;
    for (int x = 0; x < last; ++x) {
      const std::uint32_t same = row[x] == ahead[x] ? kind[x] : 0;
      v[x] = kAdd ? v[x] + same : v[x] - same;
    }
  }
}

// prefix[i] = the sum of padded[0 .. i - 1]. Sums wrap in 32 bits, which keeps every window's
// difference exact.
void prefixRow(const std::uint32_t* padded, int n, std::uint32_t* prefix) {
  std::uint32_t acc = 0;
  prefix[0] = 0;
  for (int i = 0; i < n; ++i) {
    acc += padded[i];
    prefix[i + 1] = acc;
  }
}

// out[x] = the sum of the column sums x - r .. x + r, from a prefix over columns padded by pad:
// the dots (kHalf 0) or the line pixels (kHalf 16) of that window.
template <int kHalf>
void boxRow(const std::uint32_t* prefix, int width, int pad, int r, std::uint16_t* out) {
  const std::uint32_t* hi = prefix + pad + r + 1;
  const std::uint32_t* lo = prefix + pad - r;
  for (int x = 0; x < width; ++x)
    out[x] = std::uint16_t((hi[x] - lo[x]) >> kHalf);
}

// The best shift so far for every pixel of a row, scored over one window size. Dots do not all
// land exactly one distance further on: positions are rounded down, and down the rows of a ramp
// the distance changes within the window. So kShiftGroup neighbouring shifts are scored
// together, and the distance is the mean of the group's shifts weighted by their matches. A
// longer shift wins only when it matches clearly more: on a flat field two repeats match as well
// as one. rival is the best score of a group clearly apart from the best one but short of 1.6
// times its distance: high when the window is ambiguous, as along a horizontal line.
struct Track {
  std::vector<std::uint16_t> best, rival, start, sum, ring;
  std::vector<std::uint32_t> moment, weighted;
  std::size_t w;

  explicit Track(std::size_t width)
      : best(width),
        rival(width),
        start(width),
        sum(width),
        ring(width * kShiftGroup),
        moment(width),
        weighted(width),
        w(width) {}
  void reset() {
    for (auto* v : {&best, &rival, &start, &sum, &ring})
      std::fill(v->begin(), v->end(), 0);
    std::fill(moment.begin(), moment.end(), 0);
    std::fill(weighted.begin(), weighted.end(), 0);
  }
  // e holds the window sums for shift index k (shift dmin + k); shifts come in order from 0.
  void add(const std::uint16_t* e, int k, int width, int dmin) {
    std::uint16_t* old = ring.data() + std::size_t(k % kShiftGroup) * w;
    const std::uint32_t kNow = std::uint32_t(k), kOld = std::uint32_t(k - kShiftGroup);
    for (int x = 0; x < width; ++x) {
      sum[std::size_t(x)] = std::uint16_t(sum[std::size_t(x)] + e[x] - old[x]);
      weighted[std::size_t(x)] += kNow * e[x] - kOld * old[x];  // old is 0 while k < group
      old[x] = e[x];
    }
    if (k < kShiftGroup - 1) return;
    const std::uint16_t g = std::uint16_t(k - (kShiftGroup - 1));
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(x);
      const bool better = sum[i] > best[i] + 1;
      const bool apart = g > start[i] + kShiftGroup && 10 * (dmin + g) < 16 * (dmin + start[i]);
      const std::uint16_t loser = better ? best[i] : sum[i];
      rival[i] = apart && loser > rival[i] ? loser : rival[i];
      best[i] = better ? sum[i] : best[i];
      moment[i] = better ? weighted[i] : moment[i];
      start[i] = better ? g : start[i];
    }
  }
  // The matched distance at x, or kNoMatch when too few dots agree.
  float distance(int x, int dmin, const std::uint16_t* dots, int width, int minDots) const {
    const std::size_t i = std::size_t(x);
    if (best[i] == 0 || dots[x] < minDots) return RepeatMap::kNoMatch;
    const double d = dmin + double(moment[i]) / best[i];
    const long partner = x + std::lround(d);
    const int partnerDots = partner < width ? dots[partner] : 0;
    // Matched dots on both sides over all dots on both sides.
    if (2.0 * best[i] < kMinAgreement * (dots[x] + partnerDots)) return RepeatMap::kNoMatch;
    return float(d);
  }
};

void matchStripe(const std::uint32_t* pixels, const std::uint32_t* kinds, int width, int height,
                 const Search& s, int y0, int y1, float* distance) {
  const int stride = width + 2 * s.rx;
  std::vector<std::uint32_t> sums(std::size_t(s.shifts) * std::size_t(stride), 0);
  std::vector<std::uint32_t> counts(std::size_t(stride), 0), prefix(std::size_t(stride) + 1);
  const std::size_t w = std::size_t(width);
  std::vector<std::uint16_t> dots(w), narrowDots(w), cur(w), narrowCur(w);
  Track wide(w), narrow(w);
  for (int y = y0 - s.ry; y <= y0 + s.ry; ++y)
    slideRow<true>(pixels, kinds, width, height, y, s, sums.data(), counts.data(), stride);

  for (int y = y0; y < y1; ++y) {
    prefixRow(counts.data(), stride, prefix.data());
    boxRow<0>(prefix.data(), width, s.rx, s.rx, dots.data());
    boxRow<16>(prefix.data(), width, s.rx, s.narrowRx, narrowDots.data());
    wide.reset();
    narrow.reset();
    for (int k = 0; k < s.shifts; ++k) {
      prefixRow(sums.data() + std::size_t(k) * std::size_t(stride), stride, prefix.data());
      boxRow<0>(prefix.data(), width, s.rx, s.rx, cur.data());
      boxRow<16>(prefix.data(), width, s.rx, s.narrowRx, narrowCur.data());
      wide.add(cur.data(), k, width, s.dmin);
      narrow.add(narrowCur.data(), k, width, s.dmin);
    }
    float* out = distance + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
      // A narrow window full of line pixels with one clear shift shows a thin line at its own
      // depth; anywhere else the wide window, with enough dots, decides.
      const float near = narrow.distance(x, s.dmin, narrowDots.data(), width, kNarrowMinDots);
      const bool clear = 4 * narrow.rival[std::size_t(x)] < 3 * narrow.best[std::size_t(x)];
      out[x] = near != RepeatMap::kNoMatch && clear
                   ? near
                   : wide.distance(x, s.dmin, dots.data(), width, kMinDots);
    }
    slideRow<false>(pixels, kinds, width, height, y - s.ry, s, sums.data(), counts.data(), stride);
    slideRow<true>(pixels, kinds, width, height, y + s.ry + 1, s, sums.data(), counts.data(),
                   stride);
  }
}

// Along a horizontal line every shift that stays on the line matches as well as any other, so
// windows cannot tell its depth. A run of one colour at least kMinRun pixels long instead takes
// the distance to the next run of that colour in its row that starts and ends the same distance
// further right (to two pixels), and shows it as thick as the narrow window shows a steep line.
constexpr int kMinRun = 8;

void matchHorizontalRuns(const std::uint32_t* pixels, int width, int height, const Search& s,
                         float* distance) {
  struct Run {
    int a, b;  // [a, b)
    std::uint32_t colour;
  };
  std::vector<Run> runs;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
    runs.clear();
    for (int x = 0; x < width;) {
      int end = x + 1;
      while (end < width && row[end] == row[x])
        ++end;
      if (row[x] != 0 && end - x >= kMinRun) runs.push_back({x, end, row[x]});
      x = end;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      for (std::size_t j = i + 1; j < runs.size(); ++j) {
        const Run &r = runs[i], &q = runs[j];
        const int start = q.a - r.a, stop = q.b - r.b;
        if (start > s.dmax + 1) break;
        if (q.colour != r.colour || start < s.dmin || std::abs(start - stop) > 2) continue;
        const float d = float(start + stop) / 2;
        for (int t = std::max(0, y - s.narrowRx); t <= std::min(height - 1, y + s.narrowRx); ++t)
          std::fill_n(distance + std::size_t(t) * std::size_t(width) + r.a, r.b - r.a, d);
        break;
      }
    }
  }
}

}  // namespace

RepeatMap matchRepeats(const std::uint32_t* pixels, int width, int height, int threads) {
  RepeatMap map;
  map.width = width;
  map.height = height;
  map.period = width / 6.0;
  map.distance.assign(std::size_t(width) * std::size_t(height), RepeatMap::kNoMatch);
  const Search s = chooseSearch(pixels, width, height, map.period);
  map.windowWidth = 2 * s.rx + 1;
  map.windowHeight = 2 * s.ry + 1;
  if (width < 6 || height < 1 || s.dmax < s.dmin) return map;

  const std::vector<std::uint32_t> kinds = classify(pixels, width, height);
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  // Each stripe keeps column sums for every shift; keep their total within about 256 MB.
  const double stripeBytes = 4.0 * s.shifts * (width + 2 * s.rx);
  threads = std::clamp(int(256e6 / stripeBytes), 1, threads);
  threads = std::min(threads, std::max(1, height / 16));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    const int y0 = int(std::int64_t(height) * t / threads);
    const int y1 = int(std::int64_t(height) * (t + 1) / threads);
    pool.emplace_back(matchStripe, pixels, kinds.data(), width, height, std::cref(s), y0, y1,
                      map.distance.data());
  }
  for (std::thread& th : pool)
    th.join();
  matchHorizontalRuns(pixels, width, height, s, map.distance.data());
  return map;
}

namespace {

constexpr int kNearGrey = 255, kFarGrey = 40;

// The range of distances the grey scale spans, in periods: the 2nd to the 98th percentile of the
// matched pixels, widened to whole twentieths and to at least a tenth.
void greyRange(const RepeatMap& map, double& lo, double& hi) {
  std::vector<float> matched;
  matched.reserve(map.distance.size() / 4);
  for (float d : map.distance) {
    if (d != RepeatMap::kNoMatch) matched.push_back(d);
  }
  lo = 0.95;
  hi = 1.05;
  if (matched.empty()) return;
  const std::size_t a = matched.size() / 50, b = matched.size() - 1 - matched.size() / 50;
  std::nth_element(matched.begin(), matched.begin() + a, matched.end());
  const double low = matched[a] / map.period;
  std::nth_element(matched.begin(), matched.begin() + b, matched.end());
  const double high = matched[b] / map.period;
  lo = std::floor(low * 20 + 1e-6) / 20;
  hi = std::ceil(high * 20 - 1e-6) / 20;
  if (hi - lo < 0.1 - 1e-9) {
    const double mid = std::round((low + high) / 2 * 20) / 20;
    lo = mid - 0.05;
    hi = mid + 0.05;
  }
}

std::uint32_t greyOf(double periods, double lo, double hi) {
  const double t = std::clamp((periods - lo) / (hi - lo), 0.0, 1.0);
  const int g = int(std::lround(kNearGrey + t * (kFarGrey - kNearGrey)));
  return packRgb(g, g, g);
}

std::string label(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

constexpr int kMinBar = 60;

// The width of the scale bar's line without its gradient.
int scaleBarText(int scale, const std::string& left, const std::string& right) {
  const int gap = kGlyphAdvance * scale, h = kGlyphHeight * scale;
  return textWidth(left, scale) + textWidth(right, scale) + textWidth("NO MATCH", scale) + h +
         6 * gap;
}

// One line: NEAR lo [gradient] hi FAR, then a swatch of the no-match colour and its name.
void drawScaleBar(Image& image, int top, int scale, double lo, double hi) {
  const int gap = kGlyphAdvance * scale, h = kGlyphHeight * scale;
  const std::string left = "NEAR " + label(lo), right = label(hi) + " FAR", none = "NO MATCH";
  const int fixed = scaleBarText(scale, left, right);
  const int bar = std::min(image.width - fixed, image.width / 2);
  const std::uint32_t ink = packRgb(220, 220, 220);
  int x = (image.width - fixed - bar) / 2 + gap;
  drawText(image, x, top, left, scale, ink);
  x += textWidth(left, scale) + gap;
  for (int i = 0; i < bar; ++i)
    image.fillRect(x + i, top, x + i + 1, top + h,
                   greyOf(lo + (hi - lo) * i / (bar - 1.0), lo, hi));
  x += bar + gap;
  drawText(image, x, top, right, scale, ink);
  x += textWidth(right, scale) + 2 * gap;
  image.fillRect(x, top, x + h, top + h, kNoMatchColour);
  x += h + gap;
  drawText(image, x, top, none, scale, ink);
}

}  // namespace

Image revealImage(const RepeatMap& map) {
  double lo = 0, hi = 0;
  greyRange(map, lo, hi);
  // The largest lettering, up to 4 cells a pixel, with which the scale bar still fits.
  int scale = std::clamp(int(std::lround(map.height / 180.0)), 1, 4);
  const auto fits = [&](int s) {
    return scaleBarText(s, "NEAR " + label(lo), label(hi) + " FAR") + kMinBar <= map.width;
  };
  while (scale > 1 && !fits(scale))
    --scale;
  const bool withBar = fits(scale);
  const int strip = withBar ? (kGlyphHeight + 4) * scale : 0;
  Image image(map.width, map.height + strip, packRgb(0, 0, 0));
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const float d = map.at(x, y);
      image.at(x, y) = d == RepeatMap::kNoMatch ? kNoMatchColour : greyOf(d / map.period, lo, hi);
    }
  }
  if (withBar) drawScaleBar(image, map.height + 2 * scale, scale, lo, hi);
  return image;
}

}  // namespace stereo
