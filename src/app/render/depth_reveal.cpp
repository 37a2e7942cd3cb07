// Repeat matching for the depth reveal, and the reveal picture with its scale bar.
#include "app/render/depth_reveal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "app/render/bitmap_font.hpp"

namespace stereo {

namespace {

// About this many dots fall into one matching window; a window with fewer than kMinDots, or
// whose best shift matches fewer than half of its dots and their partners, has no reliable match.
constexpr double kDotsPerWindow = 16;
constexpr int kMinDots = 4;
constexpr double kMinAgreement = 0.5;
// On a line pixel a window kNarrowRx columns either side, as high as the wide one, decides
// instead, where it holds pixels of that line's colour in all but one of its rows or columns,
// whichever are fewer, and at least kNarrowMinDots.
constexpr int kNarrowRx = 3;
constexpr int kNarrowMinDots = 3;
// Neighbouring shifts are scored together in groups a 16th of a period wide, at least
// kMinShiftGroup: across a warped or squeezed tile the distance to the next copy drifts by a
// share of the period, so a group of a fixed few pixels would hold fewer of its pairs the larger
// the picture, until the exact repeat two periods on outscored the one a viewer fuses.
constexpr int kMinShiftGroup = 5;
constexpr double kShiftGroupsPerPeriod = 16;
// Down the rows of a steep ramp the distance changes by about a pixel a row, so the window
// stays within a few rows.
constexpr int kMaxRows = 9;

struct Search {
  int dmin = 0, dmax = 0;  // shifts tried, in pixels
  int rx = 0, ry = 0;      // the window reaches rx columns and ry rows either side of its centre
  int narrowRx = 0;        // the narrow window's reach, at most rx
  int shifts = 0;          // shift indices k = 0 .. shifts - 1 stand for dmin + k pixels
  int group = 0;           // shifts scored together
};

// What a coloured pixel counts as: a lone dot; part of a line (one of its eight neighbours has
// its colour); or part of a horizontal run of one colour, kMinRun pixels or more, which only its
// ends can place (matchHorizontalRuns). The wide window weighs dots, the narrow one line pixels.
enum Kind : std::uint8_t { kBlack, kDot, kLinePixel, kRunPixel };
constexpr int kMinRun = 8;

std::vector<std::uint8_t> classify(const std::uint32_t* pixels, int width, int height) {
  std::vector<std::uint8_t> kinds(std::size_t(width) * std::size_t(height), kBlack);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
    std::uint8_t* kind = kinds.data() + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width;) {
      int end = x + 1;
      while (end < width && row[end] == row[x])
        ++end;
      if (row[x] != 0 && end - x >= kMinRun) std::fill(kind + x, kind + end, kRunPixel);
      x = end;
    }
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = row[x];
      if (c == 0 || kind[x] == kRunPixel) continue;
      bool line = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if ((dx || dy) && nx >= 0 && nx < width && ny >= 0 && ny < height &&
              pixels[std::size_t(ny) * std::size_t(width) + std::size_t(nx)] == c)
            line = true;
        }
      }
      kind[x] = line ? kLinePixel : kDot;
    }
  }
  return kinds;
}

Search chooseSearch(const std::vector<std::uint8_t>& kinds, int width, double period) {
  Search s;
  s.dmin = int(std::ceil(0.7 * period));
  s.dmax = std::min(int(std::floor(2 * period)), width - 1);
  s.shifts = std::max(0, s.dmax - s.dmin + 1);
  const double dots = double(std::count(kinds.begin(), kinds.end(), kDot));
  const double density = kinds.empty() ? 0 : dots / double(kinds.size());
  const double area = density > 0 ? kDotsPerWindow / density : 1;
  // Wide and low: along a row the repeats of a stretched band keep their spacing, while down
  // the rows of a ramp the spacing changes.
  const int rows = std::clamp(int(std::lround(std::sqrt(area / 8))), 1, kMaxRows);
  s.ry = rows / 2;
  const int rowsUsed = 2 * s.ry + 1;
  s.rx = std::clamp(int(std::lround((area / rowsUsed - 1) / 2)), 2, std::max(2, int(period / 4)));
  s.narrowRx = std::min(kNarrowRx, s.rx);
  s.group = std::max(kMinShiftGroup, int(std::lround(period / kShiftGroupsPerPeriod)));
  return s;
}

// A pixel whose colour appears again k shift indices further right in its row; for line
// pixels, which of the line colours it has.
struct Pair {
  int x, k, colour;
};

// Line colours are told apart by a small index; past kLineColours distinct colours the rest
// share the last index.
constexpr int kLineColours = 16;

// Every matching pair of every row, for dots and for line pixels: rows[y] .. rows[y + 1]; and
// the line colour index of every line pixel.
struct Pairs {
  std::vector<Pair> dots, lines;
  std::vector<std::size_t> dotRows, lineRows;
  std::vector<std::int8_t> lineColour;  // per pixel, -1 where it is no line pixel
};

Pairs findPairs(const std::uint32_t* pixels, const std::vector<std::uint8_t>& kinds, int width,
                int height, const Search& s) {
  Pairs p;
  p.dotRows.push_back(0);
  p.lineRows.push_back(0);
  p.lineColour.assign(kinds.size(), -1);
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < height; ++y) {
    const std::size_t at = std::size_t(y) * std::size_t(width);
    const std::uint32_t* row = pixels + at;
    const std::uint8_t* kind = kinds.data() + at;
    for (int x = 0; x < width; ++x) {
      if (kind[x] != kDot && kind[x] != kLinePixel) continue;
      int colour = 0;
      if (kind[x] == kLinePixel) {
        const auto known = std::find(colours.begin(), colours.end(), row[x]);
        colour = int(known - colours.begin());
        if (known == colours.end() && colours.size() < kLineColours) colours.push_back(row[x]);
        colour = std::min(colour, kLineColours - 1);
        p.lineColour[at + std::size_t(x)] = std::int8_t(colour);
      }
      std::vector<Pair>& out = kind[x] == kDot ? p.dots : p.lines;
      const int last = std::min(s.shifts, width - x - s.dmin);
      const std::uint32_t* ahead = row + x + s.dmin;
      for (int k = 0; k < last; ++k) {
        if (ahead[k] == row[x]) out.push_back({x, k, colour});
      }
    }
    p.dotRows.push_back(p.dots.size());
    p.lineRows.push_back(p.lines.size());
  }
  return p;
}

// Scores the pairs of one window as it slides along a row. Dots do not all land exactly one
// distance further on: positions are rounded down, and down the rows of a ramp the distance
// changes within the window. So a group of neighbouring shifts is scored together.
class Window {
 public:
  Window(int shifts, int group)
      : width_(group), group_(std::size_t(shifts), 0), count_(std::size_t(shifts), 0) {}

  void add(int k, int sign) {
    count_[std::size_t(k)] += sign;
    // Pair k counts in the groups that start at k - width_ + 1 .. k.
    for (int g = std::max(0, k - width_ + 1); g <= k; ++g)
      group_[std::size_t(g)] += sign;
  }

  struct Best {
    int score = 0;     // pairs in the chosen group
    double shift = 0;  // their mean shift index
    int rival = 0;     // the best score of a group clearly apart and short of 1.6 times it
  };

  // The shortest group with at least 3/5 of the best one's pairs: on a flat field two repeats
  // match as well as one, and near a panel's edge the second can hold more of the window. Groups
  // that start at a pair's shift are enough: any group can slide right to one of them without
  // losing a pair. Only pairs of the given line colour count, or all pairs for colour -1.
  Best best(const Pair* begin, const Pair* end, int dmin, int colour = -1) const {
    Best b;
    int top = 0;
    for (const Pair* p = begin; p != end; ++p) {
      if (colour < 0 || p->colour == colour) top = std::max(top, group_[std::size_t(p->k)]);
    }
    if (top == 0) return b;
    int chosen = INT32_MAX;
    for (const Pair* p = begin; p != end; ++p) {
      if ((colour < 0 || p->colour == colour) && 5 * group_[std::size_t(p->k)] >= 3 * top)
        chosen = std::min(chosen, p->k);
    }
    // Then the best group of that peak, which a drifting ramp spreads over a few shifts.
    int local = chosen;
    for (const Pair* p = begin; p != end; ++p) {
      if ((colour < 0 || p->colour == colour) && p->k >= chosen && p->k <= chosen + 2 * width_ &&
          (group_[std::size_t(p->k)] > group_[std::size_t(local)] ||
           (group_[std::size_t(p->k)] == group_[std::size_t(local)] && p->k < local)))
        local = p->k;
    }
    chosen = local;
    for (const Pair* p = begin; p != end; ++p) {
      if ((colour < 0 || p->colour == colour) && p->k > chosen + width_ &&
          10 * (dmin + p->k) < 16 * (dmin + chosen))
        b.rival = std::max(b.rival, group_[std::size_t(p->k)]);
    }
    b.score = group_[std::size_t(chosen)];
    // The mean over the group's well-matched shifts: a stray pair or two that happen to fall
    // into the group would pull it off a sharp peak.
    const int last = std::min(chosen + width_, int(count_.size()));
    int peak = 0;
    for (int k = chosen; k < last; ++k)
      peak = std::max(peak, count_[std::size_t(k)]);
    double weight = 0, moment = 0;
    for (int k = chosen; k < last; ++k) {
      const int c = count_[std::size_t(k)];
      if (2 * c < peak) continue;
      weight += c;
      moment += double(c) * k;
    }
    b.shift = moment / weight;
    return b;
  }

 private:
  int width_;
  std::vector<int> group_, count_;
};

// The pairs of rows y0 .. y1 (clipped), ordered by column.
void gather(const std::vector<Pair>& all, const std::vector<std::size_t>& rows, int y0, int y1,
            int height, std::vector<Pair>& out) {
  out.clear();
  for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
    out.insert(out.end(), all.begin() + long(rows[std::size_t(y)]),
               all.begin() + long(rows[std::size_t(y) + 1]));
  std::sort(out.begin(), out.end(), [](const Pair& a, const Pair& b) { return a.x < b.x; });
}

// Slides a window of reach r along the row: windowOf(pair) takes each pair whose column lies
// within r of x, and each(x, first, last) sees those pairs.
template <typename WindowOf, typename Each>
void sweep(const std::vector<Pair>& pairs, int width, int r, WindowOf&& windowOf, Each&& each) {
  std::size_t in = 0, out = 0;
  for (int x = 0; x < width; ++x) {
    while (in < pairs.size() && pairs[in].x <= x + r) {
      windowOf(pairs[in]).add(pairs[in].k, 1);
      ++in;
    }
    while (out < in && pairs[out].x < x - r) {
      windowOf(pairs[out]).add(pairs[out].k, -1);
      ++out;
    }
    if (out != in) each(x, pairs.data() + out, pairs.data() + in);
  }
  for (; out < in; ++out)
    windowOf(pairs[out]).add(pairs[out].k, -1);  // leaves the windows empty for the next row
}

// The matched distance, or kNoMatch when too few dots agree: matched pairs over the dots of both
// windows, the pixel's and its partner's.
float agreed(const Window::Best& b, int x, int dmin, const std::vector<int>& count, int width) {
  if (b.score == 0 || count[std::size_t(x)] < kMinDots) return RepeatMap::kNoMatch;
  const double d = dmin + b.shift;
  const long partner = x + std::lround(d);
  const int partnerCount = partner < width ? count[std::size_t(partner)] : 0;
  if (2.0 * b.score < kMinAgreement * (count[std::size_t(x)] + partnerCount))
    return RepeatMap::kNoMatch;
  return float(d);
}

// counts[x] = the dots within reach r of x in rows y0 .. y1.
void countDots(const std::vector<std::uint8_t>& kinds, int width, int height, int y0, int y1, int r,
               std::vector<int>& column, std::vector<int>& counts) {
  std::fill(column.begin(), column.end(), 0);
  for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y) {
    const std::uint8_t* kind = kinds.data() + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x)
      column[std::size_t(x)] += kind[x] == kDot;
  }
  int acc = 0;
  for (int x = 0; x < std::min(r, width); ++x)
    acc += column[std::size_t(x)];
  for (int x = 0; x < width; ++x) {
    if (x + r < width) acc += column[std::size_t(x + r)];
    if (x - r - 1 >= 0) acc -= column[std::size_t(x - r - 1)];
    counts[std::size_t(x)] = acc;
  }
}

// Gives the pixels within r of a matched line pixel, left or right, the nearest one's distance:
// a line one pixel wide would vanish from sight.
void widenLines(const float* line, int width, int r, float* out) {
  for (int x = 0; x < width; ++x) {
    float d = RepeatMap::kNoMatch;
    for (int t = 0; t <= r && d == RepeatMap::kNoMatch; ++t) {
      if (x - t >= 0 && line[x - t] != RepeatMap::kNoMatch) d = line[x - t];
      if (d == RepeatMap::kNoMatch && x + t < width && line[x + t] != RepeatMap::kNoMatch)
        d = line[x + t];
    }
    if (d != RepeatMap::kNoMatch) out[x] = d;
  }
}

void matchStripe(const std::vector<std::uint8_t>& kinds, const Pairs& pairs, int width, int height,
                 const Search& s, int y0, int y1, float* distance) {
  Window wide(s.shifts, s.group);
  std::vector<Window> narrow(kLineColours, Window(s.shifts, s.group));
  std::vector<Pair> dotPairs, linePairs;
  const std::size_t w = std::size_t(width);
  std::vector<int> column(w), dots(w);
  std::vector<float> line(w);
  const int lineMin = std::max(kNarrowMinDots, std::min(2 * s.ry + 1, 2 * s.narrowRx + 1) - 1);
  for (int y = y0; y < y1; ++y) {
    float* out = distance + std::size_t(y) * w;
    countDots(kinds, width, height, y - s.ry, y + s.ry, s.rx, column, dots);
    gather(pairs.dots, pairs.dotRows, y - s.ry, y + s.ry, height, dotPairs);
    sweep(
        dotPairs, width, s.rx, [&](const Pair&) -> Window& { return wide; },
        [&](int x, const Pair* first, const Pair* last) {
          out[x] = agreed(wide.best(first, last, s.dmin), x, s.dmin, dots, width);
        });
    // A line pixel whose colour matches clearly at one shift in a narrow window takes that
    // shift: a line is shown at its own depth, over what the dots around it say.
    gather(pairs.lines, pairs.lineRows, y - s.ry, y + s.ry, height, linePairs);
    if (linePairs.empty()) continue;
    std::fill(line.begin(), line.end(), RepeatMap::kNoMatch);
    const std::int8_t* colourOf = pairs.lineColour.data() + std::size_t(y) * w;
    sweep(
        linePairs, width, s.narrowRx,
        [&](const Pair& p) -> Window& { return narrow[std::size_t(p.colour)]; },
        [&](int x, const Pair* first, const Pair* last) {
          const int c = colourOf[x];
          if (c < 0) return;
          // Enough pixels of this line around, most of them matched, at one clear shift.
          int same = 0;
          for (int t = std::max(0, y - s.ry); t <= std::min(height - 1, y + s.ry); ++t) {
            const std::int8_t* row = pairs.lineColour.data() + std::size_t(t) * w;
            for (int u = std::max(0, x - s.narrowRx); u <= std::min(width - 1, x + s.narrowRx); ++u)
              same += row[u] == c;
          }
          if (same < lineMin) return;
          const Window::Best b = narrow[std::size_t(c)].best(first, last, s.dmin, c);
          if (2 * b.score >= same && 4 * b.rival < 3 * b.score)
            line[std::size_t(x)] = float(s.dmin + b.shift);
        });
    widenLines(line.data(), width, s.narrowRx, out);
  }
}

// Along a horizontal line every shift that stays on the line matches as well as any other, so
// windows cannot tell its depth. A run of one colour at least kMinRun pixels long instead takes
// the distance to the next run of that colour in its row that starts and ends the same distance
// further right (to two pixels), and shows it as thick as the narrow window shows a steep line.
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
        if (start > s.dmax) break;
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
  const std::vector<std::uint8_t> kinds = classify(pixels, width, height);
  const Search s = chooseSearch(kinds, width, map.period);
  map.windowWidth = 2 * s.rx + 1;
  map.windowHeight = 2 * s.ry + 1;
  if (width < 6 || height < 1 || s.shifts < 1) return map;
  const Pairs pairs = findPairs(pixels, kinds, width, height, s);

  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min(threads, std::max(1, height / 16));
  // Every thread is joined before anything is thrown on: a running std::thread destroyed would
  // end the program. Where no more threads can be had (an address-space or process limit), this
  // one matches the stripes left, to the same result.
  std::vector<std::thread> pool;
  pool.reserve(std::size_t(threads));
  std::vector<std::exception_ptr> failures(std::size_t(threads) + 1);
  const auto stripe = [&](int y0, int y1, std::exception_ptr& failure) {
    try {
      matchStripe(kinds, pairs, width, height, s, y0, y1, map.distance.data());
    } catch (...) {
      failure = std::current_exception();
    }
  };
  int rest = height;
  for (int t = 0; t < threads; ++t) {
    const int y0 = int(std::int64_t(height) * t / threads);
    const int y1 = int(std::int64_t(height) * (t + 1) / threads);
    try {
      pool.emplace_back(stripe, y0, y1, std::ref(failures[std::size_t(t)]));
    } catch (const std::system_error&) {
      rest = y0;
      break;
    }
  }
  if (rest < height) stripe(rest, height, failures.back());
  for (std::thread& th : pool)
    th.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  matchHorizontalRuns(pixels, width, height, s, map.distance.data());
  return map;
}

namespace {

constexpr int kNearGrey = 255, kFarGrey = 40;

std::uint32_t greyOf(double periods) {
  const double t =
      std::clamp((periods - kNearestShown) / (kFarthestShown - kNearestShown), 0.0, 1.0);
  const int g = int(std::lround(kNearGrey + t * (kFarGrey - kNearGrey)));
  return packRgb(g, g, g);
}

std::string label(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

const std::string kNearLabel = "NEAR " + label(kNearestShown);
const std::string kFarLabel = label(kFarthestShown) + " FAR";
const std::string kNoMatchLabel = "NO MATCH";
constexpr int kMinBar = 60;

// The width of the scale bar's line without its gradient.
int scaleBarText(int scale) {
  const int gap = kGlyphAdvance * scale, h = kGlyphHeight * scale;
  return textWidth(kNearLabel, scale) + textWidth(kFarLabel, scale) +
         textWidth(kNoMatchLabel, scale) + h + 7 * gap;  // a gap at either end too
}

// One line: NEAR 0.70 [gradient] 1.90 FAR, then a swatch of the no-match colour and its name.
// Under the gradient a tick every tenth of a period, and a longer one at the field's period.
void drawScaleBar(Image& image, int top, int scale) {
  const int gap = kGlyphAdvance * scale, h = kGlyphHeight * scale;
  const int fixed = scaleBarText(scale);
  const int bar = std::min(image.width - fixed, image.width / 2);
  const std::uint32_t ink = packRgb(220, 220, 220);
  int x = (image.width - fixed - bar) / 2 + gap;
  drawText(image, x, top, kNearLabel, scale, ink);
  x += textWidth(kNearLabel, scale) + gap;
  const double span = kFarthestShown - kNearestShown;
  for (int i = 0; i < bar; ++i)
    image.fillRect(x + i, top, x + i + 1, top + h, greyOf(kNearestShown + span * i / (bar - 1.0)));
  for (int tenth = int(std::ceil(kNearestShown * 10 - 1e-9)); tenth <= kFarthestShown * 10 + 1e-9;
       ++tenth) {
    const int at = x + int(std::lround((tenth / 10.0 - kNearestShown) / span * (bar - 1)));
    const int length = tenth == 10 ? 2 * scale : scale;
    image.fillRect(at, top + h, at + 1, top + h + length, ink);
  }
  x += bar + gap;
  drawText(image, x, top, kFarLabel, scale, ink);
  x += textWidth(kFarLabel, scale) + 2 * gap;
  image.fillRect(x, top, x + h, top + h, kNoMatchColour);
  x += h + gap;
  drawText(image, x, top, kNoMatchLabel, scale, ink);
}

}  // namespace

std::uint32_t depthColour(float distance, double period) {
  return distance == RepeatMap::kNoMatch ? kNoMatchColour : greyOf(distance / period);
}

Image scaleBarStrip(int width, int largestScale, std::uint32_t background) {
  for (int scale = std::max(1, largestScale); scale >= 1; --scale) {
    if (scaleBarText(scale) + kMinBar > width) continue;
    Image strip(width, (kGlyphHeight + 4) * scale, background);
    drawScaleBar(strip, 2 * scale, scale);
    return strip;
  }
  return Image(width, 0);
}

Image revealImage(const RepeatMap& map) {
  const Image strip =
      scaleBarStrip(map.width, std::clamp(int(std::lround(map.height / 180.0)), 1, 4));
  Image image(map.width, map.height + strip.height, packRgb(0, 0, 0));
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x)
      image.at(x, y) = depthColour(map.at(x, y), map.period);
  }
  image.paste(strip, 0, map.height);
  return image;
}

}  // namespace stereo
