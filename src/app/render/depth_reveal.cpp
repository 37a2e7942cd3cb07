// Repeat matching for the depth reveal, and the reveal picture with its scale bar.
#include "app/render/depth_reveal.hpp"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "app/render/bitmap_font.hpp"

namespace stereo {

namespace {

// About this many dots fall into one matching window; a window with fewer than kMinDots, or
// whose best shift matches fewer than half of its dots and their partners, has no reliable match.
constexpr double kDotsPerWindow = 14;
constexpr int kMinDots = 4;
constexpr double kMinAgreement = 0.5;
// A group with more pairs than chance gives one group in 1 / kChance is a repeat however they
// lie; one with fewer only where most of them lie on one plane, as a repeat's do and chance
// pairs, scattered over the group's shifts, do not.
constexpr double kChance = 1e-6;
// On a line pixel a window kNarrowRx columns either side, as high as the wide one, decides
// instead, where it holds pixels of that line's colour in all but one of its rows or columns,
// whichever are fewer, and at least kNarrowMinDots.
constexpr int kNarrowRx = 3;
constexpr int kNarrowMinDots = 3;
// Neighbouring shifts are scored together in groups as wide as the distance can drift across
// the window, and at least kMinShiftGroup: the scenes change it by up to kMaxTiltX pixels a
// column (across a squeezed or stretched tile) and kMaxTiltY a row (down the steepest ramp). A
// group narrower than the drift holds fewer of its pairs the larger the picture, until the exact
// repeat two periods on outscores the one a viewer fuses; every shift more lets chance pairs in.
constexpr int kMinShiftGroup = 5;
constexpr double kMaxTiltX = 0.4, kMaxTiltY = 1.0;
// The wide window is a sixth of a period wide and grows down the rows to hold its dots, up to a
// 24th of the picture's height or kMinRowsCap rows, whichever is more.
constexpr double kWindowPeriods = 1.0 / 6;
constexpr double kMaxRowsShare = 1.0 / 24;
constexpr int kMinRowsCap = 9;
// Through fewer pairs the plane stays flat.
constexpr int kMinTiltPairs = 4;
// The rows a thread takes at a time.
constexpr int kStripeRows = 16;

struct Search {
  int dmin = 0, dmax = 0;  // shifts tried, in pixels
  int rx = 0, ry = 0;      // the window reaches rx columns and ry rows either side of its centre
  int narrowRx = 0;        // the narrow window's reach, at most rx
  int shifts = 0;          // shift indices k = 0 .. shifts - 1 stand for dmin + k pixels
  int group = 0;           // shifts scored together
  // Per number of dots in the wide window: the fewest pairs that make a group a repeat however
  // they lie, chance giving so many too rarely (chanceScores).
  std::vector<int> sureScore;
};

// What a coloured pixel counts as: a lone dot; part of a line (one of its eight neighbours has
// its colour); or part of a horizontal run of one colour, kMinRun pixels or more, which only its
// ends can place (matchHorizontalRuns). The wide window weighs dots, the narrow one line pixels.
enum Kind : std::uint8_t { kBlack, kDot, kLinePixel, kRunPixel };
constexpr int kMinRun = 8;

// How many dots, and of each colour how many dots and coloured pixels: past kCensusColours
// colours the rest go uncounted, as if each were the only one of its colour.
struct Census {
  struct Colour {
    std::uint32_t colour;
    long dots, pixels;
  };
  long dots = 0;
  std::vector<Colour> colours;

  Colour* find(std::uint32_t c) {
    for (Colour& known : colours) {
      if (known.colour == c) return &known;
    }
    if (colours.size() == kCensusColours) return nullptr;
    return &colours.emplace_back(Colour{c, 0, 0});
  }
  void add(const Census& other) {
    dots += other.dots;
    for (const Colour& c : other.colours) {
      if (Colour* known = find(c.colour)) {
        known->dots += c.dots;
        known->pixels += c.pixels;
      }
    }
  }
  static constexpr std::size_t kCensusColours = 64;
};

// Classifies rows y0 .. y1 - 1 into kinds (the whole picture's), counting what it finds.
void classify(const std::uint32_t* pixels, int width, int height, int y0, int y1,
              std::uint8_t* kinds, Census& census) {
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
    std::uint8_t* kind = kinds + std::size_t(y) * std::size_t(width);
    std::fill_n(kind, width, kBlack);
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
    for (int x = 0; x < width; ++x) {
      if (row[x] == 0) continue;
      Census::Colour* c = census.find(row[x]);
      if (!c) continue;
      ++c->pixels;
      c->dots += kind[x] == kDot;
      census.dots += kind[x] == kDot;
    }
  }
}

// The shifts tried, which the pairs need before the window's size is known.
void chooseShifts(int width, double period, Search& s) {
  // A pixel below the nearest repeat the scenes draw: with a fractional period, dots 0.7
  // periods apart land that far rounded down or up.
  s.dmin = std::max(1, int(std::floor(kNearestShown * period)) - 1);
  s.dmax = std::min(int(std::floor(2 * period)), width - 1);
  s.shifts = std::max(0, s.dmax - s.dmin + 1);
}

// The fewest pairs that a group of the window needs, for each number of dots the window can
// hold: chance alone gives a group with that many at most once in 1 / kChance, where a dot
// meets its colour at a given shift as often as the picture has pixels of that colour.
void chanceScores(const Census& census, double pixels, Search& s) {
  double meets = 0;
  for (const Census::Colour& c : census.colours)
    meets += double(c.dots) * double(c.pixels) / pixels;
  const double rate = census.dots > 0 ? meets / double(census.dots) : 0;
  const int most = (2 * s.rx + 1) * (2 * s.ry + 1);
  s.sureScore.assign(std::size_t(most) + 1, 1);
  for (int dots = 0; dots <= most; ++dots) {
    // Poisson: the chance of n pairs or more, for n = 1, 2, ... until it is small enough.
    const double mean = dots * s.group * rate;
    double term = std::exp(-mean), tail = 1 - term;
    int n = 1;
    for (; tail > kChance && n < most; ++n) {
      term *= mean / n;
      tail -= term;
    }
    s.sureScore[std::size_t(dots)] = n;
  }
}

// The window for a picture of that census.
void chooseWindow(const Census& census, int width, int height, double period, Search& s) {
  const double pixels = double(width) * double(height);
  const double density = pixels > 0 ? double(census.dots) / pixels : 0;
  const double area = density > 0 ? kDotsPerWindow / density : 1;
  // Across a squeezed or stretched tile the distance drifts by up to a third of a pixel a
  // pixel, so the window is kept narrow, a share of the period, and grows down the rows to hold
  // its dots however sparse they are: down the rows of the steepest ramps the distance drifts
  // about as much over the window's height.
  s.rx = std::max(2, int(std::lround(period * kWindowPeriods / 2)));
  const int rows = std::clamp(int(std::lround(area / (2 * s.rx + 1))), 1,
                              std::max(kMinRowsCap, int(height * kMaxRowsShare)));
  s.ry = rows / 2;
  // A picture too low for that many rows widens the window instead.
  s.rx = std::clamp(int(std::lround((area / (2 * s.ry + 1) - 1) / 2)), s.rx,
                    std::max(s.rx, int(period / 4)));
  s.narrowRx = std::min(kNarrowRx, s.rx);
  // Wide enough for the drift across the window, and no wider: every shift more lets more
  // chance pairs in.
  s.group = std::max(
      kMinShiftGroup,
      int(std::lround(kMaxTiltX * (2 * s.rx + 1) / 2 + kMaxTiltY * (2 * s.ry + 1) / 2)) + 2);
  chanceScores(census, pixels, s);
}

// A pixel whose colour appears again k shift indices further right in its row; for line
// pixels, which of the line colours it has.
struct Pair {
  int x, y, k, colour;
};

// Line colours are told apart by a small index; past kLineColours distinct colours the rest
// share the last index.
constexpr int kLineColours = 16;

// The matching pairs of a stripe of rows, for dots and for line pixels, row after row; and the
// line colours in the order the stripe first shows them, at most kLineColours.
struct StripePairs {
  std::vector<Pair> dots, lines;
  std::vector<std::uint32_t> colours;
};

// The pairs of one row.
struct RowPairs {
  const Pair *begin = nullptr, *end = nullptr;
};

// Every pair of every row, and the line colour index of every line pixel (-1 where it is no
// line pixel): as each stripe numbered its colours until renumber, then as the whole picture
// does, in the order the rows first show them, the same whatever the stripes.
struct Pairs {
  std::vector<StripePairs> stripes;
  std::vector<RowPairs> dotRows, lineRows;
  std::vector<std::int8_t> lineColour;
};

void findPairs(const std::uint32_t* pixels, const std::uint8_t* kinds, int width, int y0, int y1,
               const Search& s, StripePairs& p, std::int8_t* lineColour, RowPairs* dotRows,
               RowPairs* lineRows) {
  std::vector<std::size_t> dotEnds, lineEnds;
  for (int y = y0; y < y1; ++y) {
    const std::size_t at = std::size_t(y) * std::size_t(width);
    const std::uint32_t* row = pixels + at;
    const std::uint8_t* kind = kinds + at;
    std::fill_n(lineColour + at, width, std::int8_t(-1));
    for (int x = 0; x < width; ++x) {
      if (kind[x] != kDot && kind[x] != kLinePixel) continue;
      int colour = 0;
      if (kind[x] == kLinePixel) {
        const auto known = std::find(p.colours.begin(), p.colours.end(), row[x]);
        colour = int(known - p.colours.begin());
        if (known == p.colours.end() && p.colours.size() < kLineColours)
          p.colours.push_back(row[x]);
        colour = std::min(colour, kLineColours - 1);
        lineColour[at + std::size_t(x)] = std::int8_t(colour);
      }
      std::vector<Pair>& out = kind[x] == kDot ? p.dots : p.lines;
      const int last = std::min(s.shifts, width - x - s.dmin);
      const std::uint32_t* ahead = row + x + s.dmin;
      for (int k = 0; k < last; ++k) {
        if (ahead[k] == row[x]) out.push_back({x, y, k, colour});
      }
    }
    dotEnds.push_back(p.dots.size());
    lineEnds.push_back(p.lines.size());
  }
  for (int y = y0; y < y1; ++y) {
    const std::size_t n = std::size_t(y - y0);
    dotRows[y] = {p.dots.data() + (n ? dotEnds[n - 1] : 0), p.dots.data() + dotEnds[n]};
    lineRows[y] = {p.lines.data() + (n ? lineEnds[n - 1] : 0), p.lines.data() + lineEnds[n]};
  }
}

// The index of every stripe's line colours among the whole picture's, in the order the rows
// first show them: the stripes' lists one after the other, each colour where it first comes.
// Every colour among the first kLineColours - 1 of the picture is among its stripe's first too.
std::vector<std::vector<int>> numberColours(const std::vector<StripePairs>& stripes) {
  std::vector<std::uint32_t> all;
  std::vector<std::vector<int>> index;
  for (const StripePairs& stripe : stripes) {
    index.emplace_back();
    for (std::uint32_t c : stripe.colours) {
      const auto known = std::find(all.begin(), all.end(), c);
      index.back().push_back(std::min(int(known - all.begin()), kLineColours - 1));
      if (known == all.end()) all.push_back(c);
    }
  }
  return index;
}

// Rewrites a stripe's line colour indices, pixels and pairs, to the picture's.
void renumber(const std::vector<int>& index, int width, int y0, int y1, StripePairs& p,
              std::int8_t* lineColour) {
  bool same = true;
  for (std::size_t i = 0; i < index.size(); ++i)
    same = same && index[i] == int(i);
  if (same) return;
  for (std::int8_t* c = lineColour + std::size_t(y0) * std::size_t(width);
       c != lineColour + std::size_t(y1) * std::size_t(width); ++c) {
    if (*c >= 0) *c = std::int8_t(index[std::size_t(*c)]);
  }
  for (Pair& pair : p.lines)
    pair.colour = index[std::size_t(pair.colour)];
}

// A plane k = a + b dx + c dy through pairs, by least squares; its tilts kept within what the
// scenes draw (b: a third of a pixel a pixel, c: about a pixel a row), flat where the pairs
// cannot tell.
struct Fit {
  double a = 0, b = 0, c = 0;
  int pairs = 0;  // the pairs it went through
  double at(int dx, int dy) const { return a + b * dx + c * dy; }
};

// A pair seen from the window's centre.
struct Seen {
  int dx, dy, k;
};

// Copies the pairs with a shift in [kLow, kHigh] to out, in their order, and returns the end.
// Every pair is written and only those in range kept: which ones are is too irregular for the
// processor to guess a branch right.
Seen* inRange(const Seen* first, const Seen* last, int kLow, int kHigh, Seen* out) {
  if (kHigh < kLow) return out;
  const auto span = std::uint64_t(std::int64_t(kHigh) - kLow);
  for (const Seen* p = first; p != last; ++p) {
    *out = *p;
    out += std::uint64_t(std::int64_t(p->k) - kLow) <= span;
  }
  return out;
}

// The sums over pairs that give their plane: of the weights, and of them times dx, dy, k and
// their products; and how many pairs.
template <typename Sum>
struct PlaneSums {
  Sum n = 0, sx = 0, sy = 0, sk = 0, sxx = 0, syy = 0, sxy = 0, sxk = 0, syk = 0;
  int pairs = 0;
};

template <typename Sum>
Fit planeOf(const PlaneSums<Sum>& s, bool tilts) {
  Fit f;
  f.pairs = s.pairs;
  if (s.n == 0) return f;
  const double count = double(s.n);
  const double mx = double(s.sx) / count, my = double(s.sy) / count, mk = double(s.sk) / count;
  const double vxx = double(s.sxx) / count - mx * mx, vyy = double(s.syy) / count - my * my;
  const double vxy = double(s.sxy) / count - mx * my;
  const double vxk = double(s.sxk) / count - mx * mk, vyk = double(s.syk) / count - my * mk;
  const double det = vxx * vyy - vxy * vxy;
  if (tilts && s.pairs >= kMinTiltPairs && det > 1e-6 * (vxx + vyy) * (vxx + vyy) + 1e-9) {
    f.b = std::clamp((vxk * vyy - vyk * vxy) / det, -kMaxTiltX, kMaxTiltX);
    f.c = std::clamp((vyk * vxx - vxk * vxy) / det, -kMaxTiltY, kMaxTiltY);
  }
  f.a = mk - f.b * mx - f.c * my;
  return f;
}

// The pairs count each as much as weight(pair) says; unless Weighted, weight says only whether
// a pair counts, and the sums are kept in whole numbers. The weighted sums are added in the
// pairs' order and each term as written: reordering them would round differently.
template <bool Weighted, typename Weight>
Fit planeThrough(const Seen* first, const Seen* last, bool tilts, Weight&& weight) {
  using Sum = std::conditional_t<Weighted, double, std::int64_t>;
  Sum n = 0, sx = 0, sy = 0, sk = 0, sxx = 0, syy = 0, sxy = 0, sxk = 0, syk = 0;
  int pairs = 0;
  for (const Seen* p = first; p != last; ++p) {
    const Sum w = weight(*p);
    if (w <= 0) continue;
    const Sum dx = p->dx, dy = p->dy, k = p->k;
    ++pairs;
    if constexpr (Weighted) {
      n += w;
      sx += w * dx;
      sy += w * dy;
      sk += w * k;
      sxx += w * dx * dx;
      syy += w * dy * dy;
      sxy += w * dx * dy;
      sxk += w * dx * k;
      syk += w * dy * k;
    } else {
      n += 1;
      sx += dx;
      sy += dy;
      sk += k;
      sxx += dx * dx;
      syy += dy * dy;
      sxy += dx * dy;
      sxk += dx * k;
      syk += dy * k;
    }
  }
  return planeOf(PlaneSums<Sum>{n, sx, sy, sk, sxx, syy, sxy, sxk, syk, pairs}, tilts);
}

// Scores the pairs of one window as it slides along a row. Dots do not all land exactly one
// distance further on: positions are rounded down, and down the rows of a ramp the distance
// changes within the window. So a group of neighbouring shifts is scored together.
class Window {
 public:
  // The window reaches rx columns and ry rows either side of its centre. Its plane tilts, or
  // is flat (a line: along a short piece of one its depth hardly changes, and the pixels
  // beside it, of its colour too, would tilt the plane).
  Window(int shifts, int group, int rx, int ry, bool tilts)
      : width_(group),
        tilts_(tilts),
        rx_(rx),
        ry_(ry),
        group_(std::size_t(shifts), 0),
        count_(std::size_t(shifts), 0),
        moments_(std::size_t(shifts)),
        held_((std::size_t(shifts) + 63) / 64, 0),
        reach_(int(std::ceil(2 * (kMaxTiltX * rx + kMaxTiltY * ry) + firstReach()) + 1)) {}

  void add(const Pair& p, int sign) {
    const int k = p.k;
    // Pair k counts in the groups that start at k - width_ + 1 .. k; four at a time, which the
    // compiler turns into one vector addition.
    int* g = group_.data() + std::max(0, k - width_ + 1);
    int* const end = group_.data() + k + 1;
    for (; end - g >= 4; g += 4) {
      g[0] += sign;
      g[1] += sign;
      g[2] += sign;
      g[3] += sign;
    }
    for (; g != end; ++g)
      *g += sign;
    int& n = count_[std::size_t(k)];
    n += sign;
    Moments& m = moments_[std::size_t(k)];
    const std::int64_t x = p.x, y = p.y;
    m.x += sign * x;
    m.y += sign * y;
    m.xx += sign * x * x;
    m.yy += sign * y * y;
    m.xy += sign * x * y;
    std::uint64_t& word = held_[std::size_t(k) / 64];
    const std::uint64_t bit = std::uint64_t(1) << (k % 64);
    word = n > 0 ? word | bit : word & ~bit;
  }

  struct Best {
    int score = 0;     // pairs in the chosen group
    double shift = 0;  // the distance at the window's centre, in shift indices
    double tilt = 0;   // how much it grows a column to the right
    int rival = 0;     // the best score of a group clearly apart and short of 1.6 times it
  };

  // The shortest group with at least 3/5 of the best one's pairs: on a flat field two repeats
  // match as well as one, and near a panel's edge the second can hold more of the window. Groups
  // that start at a pair's shift are enough: any group can slide right to one of them without
  // losing a pair. A group with at least sure pairs is a repeat however they lie; one with fewer
  // only where 3/5 of the best one's lie on a plane. begin .. end are the window's pairs, and
  // only those of the given line colour count, or all of them for colour -1: the window was
  // given the same ones.
  Best best(const Pair* begin, const Pair* end, int dmin, int cx, int cy, int sure,
            int colour = -1) const {
    Best b;
    // The shifts that hold pairs are scanned in order, so the first of equal scores is the
    // shortest shift.
    int top = 0, best = 0;  // the best group's score, and its first shift
    eachHeld(0, [&](int k) {
      const int score = group_[std::size_t(k)];
      const bool better = score > top;
      top = better ? score : top;
      best = better ? k : best;
      return true;
    });
    if (top == 0) return b;
    const Window::Pairs all{begin, end, cx, cy, colour};
    allSeen_ = false;
    // A group with fewer pairs than chance could give, most of them scattered over its shifts
    // rather than on one plane, is no repeat: the next one further on is tried, up to the best
    // group, which needs only half of its pairs on its plane (a ramp steeper than the plane may
    // tilt leaves a few off it).
    for (int from = 0; from <= best;) {
      int chosen = best;
      eachHeld(from, [&](int k) {
        chosen = k;
        return k < best && 5 * group_[std::size_t(k)] < 3 * top;
      });
      // Then the best group of that peak, which a drifting ramp spreads over a few shifts; and
      // the pairs that a plane through any group there can come near, for the fits.
      const int low = chosen - reach_, high = chosen + 3 * width_ + reach_;
      int local = chosen, localScore = group_[std::size_t(chosen)];
      eachHeld(chosen + 1, [&, last = chosen + 2 * width_](int k) {
        if (k > last) return false;
        const int score = group_[std::size_t(k)];
        const bool better = score > localScore;
        localScore = better ? score : localScore;
        local = better ? k : local;
        return true;
      });
      chosen = local;
      const Fit fit = fitGroup(seeNear(all, low, high), all, low, high, chosen);
      if (localScore < sure && (local < best ? 5 * fit.pairs < 3 * top : 2 * fit.pairs < top)) {
        from = chosen + width_;
        continue;
      }
      if (colour >= 0) {
        eachHeld(chosen + width_ + 1, [&](int k) {
          if (10 * (dmin + k) >= 16 * (dmin + chosen)) return false;
          b.rival = std::max(b.rival, group_[std::size_t(k)]);
          return true;
        });
      }
      b.score = localScore;
      b.shift = fit.a;
      b.tilt = fit.b;
      return b;
    }
    return b;
  }

 private:
  struct Span {
    const Seen *first, *last;
  };
  // The window's pairs as best was given them.
  struct Pairs {
    const Pair *begin, *end;
    int cx, cy, colour;
  };

  int shifts() const { return int(group_.size()); }

  // Visits the shifts from k on that hold pairs, in order, while visit(shift) returns true.
  template <typename Visit>
  void eachHeld(int k, Visit&& visit) const {
    if (k >= shifts()) return;
    std::size_t word = std::size_t(k) / 64;
    std::uint64_t bits = held_[word] & (~std::uint64_t(0) << (k % 64));
    for (;;) {
      for (; bits != 0; bits &= bits - 1) {
        if (!visit(int(word * 64) + std::countr_zero(bits))) return;
      }
      if (++word == held_.size()) return;
      bits = held_[word];
    }
  }

  // The pairs with shifts from low to high, in the window's order, seen from its centre.
  Span seeNear(const Pairs& all, int low, int high) const {
    if (near_.size() < std::size_t(all.end - all.begin)) {
      near_.resize(std::size_t(all.end - all.begin));
      within_.resize(near_.size());
    }
    Seen* last = near_.data();
    const auto span = std::uint64_t(std::int64_t(high) - low);
    for (const Pair* p = all.begin; p != all.end; ++p) {
      *last = {p->x - all.cx, p->y - all.cy, p->k};
      last += std::uint64_t(std::int64_t(p->k) - low) <= span &&
              (all.colour < 0 || p->colour == all.colour);
    }
    return {near_.data(), last};
  }

  // Every pair of the window, seen once per call of best, for the rare fit that reaches past
  // the pairs near its peak.
  Span seeAll(const Pairs& all) const {
    if (!allSeen_) {
      if (seen_.size() < std::size_t(all.end - all.begin))
        seen_.resize(std::size_t(all.end - all.begin));
      Seen* last = seen_.data();
      for (const Pair* p = all.begin; p != all.end; ++p) {
        if (all.colour >= 0 && p->colour != all.colour) continue;
        *last++ = {p->x - all.cx, p->y - all.cy, p->k};
      }
      seenEnd_ = last;
      allSeen_ = true;
    }
    return {seen_.data(), seenEnd_};
  }

  // To a fraction of a pixel: the plane through the pairs of the group that starts at shift
  // chosen, tilting with the drift across a squeezed tile or down a ramp; then again through
  // the pairs close to that plane, twice, so that a stray pair that happens to fall into the
  // group does not pull it off: true pairs lie within a pixel's rounding of it. near holds the
  // pairs with shifts from low to high, all the window's.
  Fit fitGroup(Span near, const Pairs& all, int low, int high, int chosen) const {
    const auto pairs = [&](int kLow, int kHigh) {
      return kLow >= low && kHigh <= high ? near : seeAll(all);
    };
    // Shifts that hold at least half as many of the group's pairs as its fullest: on a flat
    // stretch the repeat's own, without the strays beside it; across a drift, all of them.
    int fullest = 0;  // shifts without pairs count none
    eachHeld(chosen, [&](int k) {
      if (k >= chosen + width_) return false;
      fullest = std::max(fullest, count_[std::size_t(k)]);
      return true;
    });
    // The sums over those pairs, seen from the centre, from each shift's: whole numbers, the
    // same however they are added up.
    PlaneSums<std::int64_t> group;
    const std::int64_t cx = all.cx, cy = all.cy;
    eachHeld(chosen, [&](int k) {
      if (k >= chosen + width_) return false;
      const int count = count_[std::size_t(k)];
      if (2 * count < fullest) return true;
      const Moments& m = moments_[std::size_t(k)];
      const std::int64_t n = count, sx = m.x - n * cx, sy = m.y - n * cy;
      group.n += n;
      group.pairs += count;
      group.sx += sx;
      group.sy += sy;
      group.sk += n * k;
      group.sxx += m.xx - 2 * cx * m.x + n * cx * cx;
      group.syy += m.yy - 2 * cy * m.y + n * cy * cy;
      group.sxy += m.xy - cx * m.y - cy * m.x + n * cx * cy;
      group.sxk += k * sx;
      group.syk += k * sy;
      return true;
    });
    Fit fit = planeOf(group, tilts_);
    for (const double reach : {firstReach(), 1.0}) {
      const Fit last = fit;
      // No pair outside the plane's range over the window, widened by the reach, can be near it.
      const double spread = std::abs(last.b) * rx_ + std::abs(last.c) * ry_ + reach;
      const int kLow = int(std::floor(last.a - spread)), kHigh = int(std::ceil(last.a + spread));
      const Span span = within(pairs(kLow, kHigh), kLow, kHigh);
      const auto off = [&](const Seen& p) { return std::abs(p.k - last.at(p.dx, p.dy)); };
      // Last, the nearer the more: a true pair's rounding is as likely a little off as not, a
      // stray's anywhere within the reach.
      fit = reach > 1 ? planeThrough<false>(span.first, span.last, tilts_,
                                            [&](const Seen& p) { return off(p) <= reach; })
                      : planeThrough<true>(span.first, span.last, tilts_,
                                           [&](const Seen& p) { return 1 - off(p); });
      // No pair near enough: the last plane stands, through none of them.
      if (fit.pairs == 0) {
        fit = last;
        fit.pairs = 0;
        break;
      }
    }
    return fit;
  }

  // The pairs of a span with shifts from kLow to kHigh, for one fit.
  Span within(Span span, int kLow, int kHigh) const {
    if (within_.size() < std::size_t(span.last - span.first))
      within_.resize(std::size_t(span.last - span.first));
    return {within_.data(), inRange(span.first, span.last, kLow, kHigh, within_.data())};
  }

  double firstReach() const { return std::max(2.0, width_ / 4.0); }

  int width_;
  bool tilts_;
  int rx_, ry_;
  std::vector<int> group_;  // pairs in the group that starts at each shift
  std::vector<int> count_;  // pairs at each shift
  // Of the pairs at each shift, the sums of their columns and rows and of the products of two,
  // so that the plane through a group's pairs needs no pass over them.
  struct Moments {
    std::int64_t x = 0, y = 0, xx = 0, yy = 0, xy = 0;
  };
  std::vector<Moments> moments_;
  // A bit for each shift that holds a pair, so that best visits those alone, in order.
  std::vector<std::uint64_t> held_;
  // The farthest a plane through a group's pairs reaches beyond the group over the window, and
  // the reach of the first refit, in shifts.
  int reach_;
  mutable std::vector<Seen> near_;    // the window's pairs near a peak, for its fits
  mutable std::vector<Seen> seen_;    // all of them, when a fit reaches past those
  mutable std::vector<Seen> within_;  // those in range of one fit
  mutable const Seen* seenEnd_ = nullptr;
  mutable bool allSeen_ = false;
};

// The pairs of rows y0 .. y1 (clipped), ordered by column: each row's pairs already are, so a
// count per column places them without a sort.
void gather(const std::vector<RowPairs>& rows, int y0, int y1, int height, std::vector<int>& start,
            std::vector<Pair>& out) {
  std::fill(start.begin(), start.end(), 0);
  y0 = std::max(0, y0);
  y1 = std::min(height - 1, y1);
  std::size_t count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (const Pair* p = rows[std::size_t(y)].begin; p != rows[std::size_t(y)].end; ++p)
      ++start[std::size_t(p->x) + 1];
    count += std::size_t(rows[std::size_t(y)].end - rows[std::size_t(y)].begin);
  }
  for (std::size_t x = 1; x < start.size(); ++x)
    start[x] += start[x - 1];
  out.resize(count);
  for (int y = y0; y <= y1; ++y) {
    for (const Pair* p = rows[std::size_t(y)].begin; p != rows[std::size_t(y)].end; ++p)
      out[std::size_t(start[std::size_t(p->x)]++)] = *p;
  }
}

// Slides a window of reach r along the row: windowOf(pair) takes each pair whose column lies
// within r of x, and each(x, first, last, changed) sees those pairs, changed telling whether any
// came or went since its last call.
template <typename WindowOf, typename Each>
void sweep(const std::vector<Pair>& pairs, int width, int r, WindowOf&& windowOf, Each&& each) {
  std::size_t in = 0, out = 0;
  bool changed = true;
  for (int x = 0; x < width; ++x) {
    for (; in < pairs.size() && pairs[in].x <= x + r; ++in, changed = true)
      windowOf(pairs[in]).add(pairs[in], 1);
    for (; out < in && pairs[out].x < x - r; ++out, changed = true)
      windowOf(pairs[out]).add(pairs[out], -1);
    if (out != in) {
      each(x, pairs.data() + out, pairs.data() + in, changed);
      changed = false;
    }
  }
  for (; out < in; ++out)
    windowOf(pairs[out]).add(pairs[out], -1);  // leaves the windows empty for the next row
}

// A window's best shift as it slides: recomputed when its pairs change, and otherwise the same
// plane seen from the next centre. Most steps bring no new dot into a window, and the plane
// through the same pairs is the same plane.
class Slide {
 public:
  // The best shift at x for pairs of the given colour (-1 for all); stale when pairs came or
  // went since the last call, and recompute() then scores the window afresh.
  template <typename Recompute>
  const Window::Best& at(int x, int colour, int sure, bool stale, Recompute&& recompute) {
    if (stale || colour != colour_ || sure != sure_ || x_ < 0) {
      best_ = recompute();
      colour_ = colour;
      sure_ = sure;
    } else {
      best_.shift += best_.tilt * (x - x_);
    }
    x_ = x;
    return best_;
  }

 private:
  Window::Best best_;
  int x_ = -1, colour_ = -1, sure_ = 0;
};

// Whether the plane of b, which its pairs may leave far from the window's centre, gives there a
// distance among the shifts tried.
bool tried(const Window::Best& b, const Search& s) {
  return b.shift >= -0.5 && b.shift <= s.shifts - 0.5;
}

// The matched distance, or kNoMatch when too few dots agree: matched pairs over the dots of both
// windows, the pixel's and its partner's.
float agreed(const Window::Best& b, int x, const Search& s, const std::vector<int>& count,
             int width) {
  if (b.score == 0 || count[std::size_t(x)] < kMinDots || !tried(b, s)) return RepeatMap::kNoMatch;
  const double d = s.dmin + b.shift;
  // std::lround(d) for the positive d tried, without the call: the fraction left by truncating
  // is exact.
  const long whole = long(d);
  const long partner = x + whole + (d - double(whole) >= 0.5);
  const int partnerCount = partner < width ? count[std::size_t(partner)] : 0;
  if (2.0 * b.score < kMinAgreement * (count[std::size_t(x)] + partnerCount))
    return RepeatMap::kNoMatch;
  return float(d);
}

// Adds sign for every dot of row y (when on the picture) to its column's count.
void countRow(const std::uint8_t* kinds, int width, int height, int y, int sign,
              std::vector<int>& column) {
  if (y < 0 || y >= height) return;
  const std::uint8_t* kind = kinds + std::size_t(y) * std::size_t(width);
  for (int x = 0; x < width; ++x)
    column[std::size_t(x)] += sign * (kind[x] == kDot);
}

// counts[x] = the dots within reach r of x, of the columns' counts.
void countDots(const std::vector<int>& column, int width, int r, std::vector<int>& counts) {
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
// a line one pixel wide would vanish from sight. Of two as near, the one on the left.
void widenLines(const float* line, int width, int r, float* out) {
  int before = -r - 1;  // the last matched pixel up to x, or one too far
  int after = 0;        // the first from x on, or width
  for (int x = 0; x < width; ++x) {
    if (line[x] != RepeatMap::kNoMatch) before = x;
    if (after < x) after = x;
    while (after < width && line[after] == RepeatMap::kNoMatch)
      ++after;
    if (x - before <= r && (after == width || x - before <= after - x))
      out[x] = line[before];
    else if (after < width && after - x <= r)
      out[x] = line[after];
  }
}

void matchStripe(const std::uint8_t* kinds, const Pairs& pairs, int width, int height,
                 const Search& s, int y0, int y1, float* distance) {
  Window wide(s.shifts, s.group, s.rx, s.ry, true);
  std::vector<Window> narrow(kLineColours, Window(s.shifts, s.group, s.narrowRx, s.ry, false));
  std::vector<Pair> dotPairs, linePairs;
  const std::size_t w = std::size_t(width);
  std::vector<int> column(w), dots(w), start(w + 1);
  std::vector<float> line(w);
  const int lineMin = std::max(kNarrowMinDots, std::min(2 * s.ry + 1, 2 * s.narrowRx + 1) - 1);
  // The dots of rows y - ry .. y + ry, column by column, kept as the window moves down.
  for (int t = y0 - s.ry; t < y0 + s.ry; ++t)
    countRow(kinds, width, height, t, 1, column);
  for (int y = y0; y < y1; ++y) {
    float* out = distance + std::size_t(y) * w;
    countRow(kinds, width, height, y + s.ry, 1, column);
    countDots(column, width, s.rx, dots);
    countRow(kinds, width, height, y - s.ry, -1, column);
    gather(pairs.dotRows, y - s.ry, y + s.ry, height, start, dotPairs);
    Slide wideSlide;
    sweep(
        dotPairs, width, s.rx, [&](const Pair&) -> Window& { return wide; },
        [&](int x, const Pair* first, const Pair* last, bool changed) {
          const int sure = s.sureScore[std::size_t(dots[std::size_t(x)])];
          const Window::Best& b = wideSlide.at(
              x, -1, sure, changed, [&] { return wide.best(first, last, s.dmin, x, y, sure); });
          out[x] = agreed(b, x, s, dots, width);
        });
    // A line pixel whose colour matches clearly at one shift in a narrow window takes that
    // shift: a line is shown at its own depth, over what the dots around it say.
    gather(pairs.lineRows, y - s.ry, y + s.ry, height, start, linePairs);
    if (linePairs.empty()) continue;
    std::fill(line.begin(), line.end(), RepeatMap::kNoMatch);
    const std::int8_t* colourOf = pairs.lineColour.data() + std::size_t(y) * w;
    Slide lineSlide;
    bool stale = true;  // pairs came or went since lineSlide last looked
    sweep(
        linePairs, width, s.narrowRx,
        [&](const Pair& p) -> Window& { return narrow[std::size_t(p.colour)]; },
        [&](int x, const Pair* first, const Pair* last, bool changed) {
          stale |= changed;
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
          // Every group of a line's colour may stand: lines are few, and the rival shift decides.
          const Window::Best& b = lineSlide.at(x, c, 0, stale, [&] {
            return narrow[std::size_t(c)].best(first, last, s.dmin, x, y, 0, c);
          });
          stale = false;
          if (2 * b.score >= same && 4 * b.rival < 3 * b.score && tried(b, s))
            line[std::size_t(x)] = float(s.dmin + b.shift);
        });
    widenLines(line.data(), width, s.narrowRx, out);
  }
}

// Along a horizontal line every shift that stays on the line matches as well as any other, so
// windows cannot tell its depth. A run of one colour at least kMinRun pixels long instead takes
// the distance to the next run of that colour in its row that starts and ends the same distance
// further right (to two pixels), and shows it as thick as the narrow window shows a steep line.
// Only rows y0 .. y1 - 1 are written, as a pass over the whole picture would leave them: a run
// further down paints over one above.
void matchHorizontalRuns(const std::uint32_t* pixels, int width, int height, const Search& s,
                         int y0, int y1, float* distance) {
  struct Run {
    int a, b;  // [a, b)
    std::uint32_t colour;
  };
  std::vector<Run> runs;
  for (int y = std::max(0, y0 - s.narrowRx); y < std::min(height, y1 + s.narrowRx); ++y) {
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
        for (int t = std::max(y0, y - s.narrowRx); t <= std::min(y1 - 1, y + s.narrowRx); ++t)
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
  Search s;
  chooseShifts(width, map.period, s);
  if (width < 6 || height < 1) return map;

  // Stripes of kStripeRows rows, taken by the threads as they come free, since rows differ
  // in their dots: each stripe's rows classified and their pairs found; once every stripe has,
  // the window chosen from all the dots and the line colours numbered; then the stripes' rows
  // matched, which reach into the neighbouring stripes' pairs.
  const int stripes = (height + kStripeRows - 1) / kStripeRows;
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::clamp(threads, 1, stripes);
  std::vector<std::uint8_t> kinds(std::size_t(width) * std::size_t(height));
  Pairs pairs;
  pairs.stripes.resize(std::size_t(stripes));
  pairs.dotRows.resize(std::size_t(height));
  pairs.lineRows.resize(std::size_t(height));
  pairs.lineColour.resize(kinds.size());
  std::vector<Census> census(static_cast<std::size_t>(stripes));
  std::vector<std::vector<int>> colourIndex;
  // A thread that fails (out of memory) still meets the others at every step; the first
  // failure is thrown once all have ended.
  std::mutex failing;
  std::exception_ptr failure;
  std::atomic<bool> failed = false;
  const auto guarded = [&](auto&& work) {
    if (failed) return;
    try {
      work();
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failing);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  int phase = 0;
  const auto between = [&]() noexcept {
    if (phase++ != 0) return;
    guarded([&] {
      Census all;
      for (const Census& stripe : census)
        all.add(stripe);
      chooseWindow(all, width, height, map.period, s);
      map.windowWidth = 2 * s.rx + 1;
      map.windowHeight = 2 * s.ry + 1;
      colourIndex = numberColours(pairs.stripes);
    });
  };
  std::barrier sync(threads, between);
  std::atomic<int> next[3] = {0, 0, 0};
  const auto eachStripe = [&](int step, auto&& work) {
    for (int t; (t = next[step]++) < stripes;)
      guarded([&] { work(t, t * kStripeRows, std::min(height, (t + 1) * kStripeRows)); });
  };
  const auto run = [&] {
    eachStripe(0, [&](int t, int y0, int y1) {
      classify(pixels, width, height, y0, y1, kinds.data(), census[std::size_t(t)]);
      findPairs(pixels, kinds.data(), width, y0, y1, s, pairs.stripes[std::size_t(t)],
                pairs.lineColour.data(), pairs.dotRows.data(), pairs.lineRows.data());
    });
    sync.arrive_and_wait();
    eachStripe(1, [&](int t, int y0, int y1) {
      renumber(colourIndex[std::size_t(t)], width, y0, y1, pairs.stripes[std::size_t(t)],
               pairs.lineColour.data());
    });
    sync.arrive_and_wait();
    if (s.shifts < 1) return;
    eachStripe(2, [&](int, int y0, int y1) {
      matchStripe(kinds.data(), pairs, width, height, s, y0, y1, map.distance.data());
      matchHorizontalRuns(pixels, width, height, s, y0, y1, map.distance.data());
    });
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(run);
    } catch (const std::system_error&) {
      sync.arrive_and_drop();  // one thread fewer: the others do its stripes
    }
  }
  run();
  for (std::thread& th : pool)
    th.join();
  if (failure) std::rethrow_exception(failure);
  return map;
}

namespace {

constexpr int kNearGrey = 255;

std::uint32_t greyOf(double periods, const RevealStyle& style) {
  const double t =
      std::clamp((periods - style.nearest) / (style.farthest - style.nearest), 0.0, 1.0);
  const int g = int(std::lround(kNearGrey + t * (style.farGrey - kNearGrey)));
  return packRgb(g, g, g);
}

std::string label(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

std::string nearLabel(const RevealStyle& style) {
  return "NEAR " + label(style.nearest);
}
std::string farLabel(const RevealStyle& style) {
  return label(style.farthest) + " FAR";
}
const std::string kNoMatchLabel = "NO MATCH";
constexpr int kMinBar = 60;

// The width of the scale bar's line without its gradient.
int scaleBarText(int scale, const RevealStyle& style) {
  const int gap = kGlyphAdvance * scale, h = kGlyphHeight * scale;
  return textWidth(nearLabel(style), scale) + textWidth(farLabel(style), scale) +
         textWidth(kNoMatchLabel, scale) + h + 7 * gap;  // a gap at either end too
}

// One line: NEAR 0.70 [gradient] 1.90 FAR, then a swatch of the no-match colour and its name.
// Under the gradient a tick every tenth of a period, and a longer one at the field's period.
void drawScaleBar(Image& image, int top, int scale, const RevealStyle& style) {
  const int gap = kGlyphAdvance * scale, h = kGlyphHeight * scale;
  const int fixed = scaleBarText(scale, style);
  const int bar = std::min(image.width - fixed, image.width / 2);
  const std::uint32_t ink = packRgb(220, 220, 220);
  const std::string nearText = nearLabel(style), farText = farLabel(style);
  int x = (image.width - fixed - bar) / 2 + gap;
  drawText(image, x, top, nearText, scale, ink);
  x += textWidth(nearText, scale) + gap;
  const double span = style.farthest - style.nearest;
  for (int i = 0; i < bar; ++i)
    image.fillRect(x + i, top, x + i + 1, top + h,
                   greyOf(style.nearest + span * i / (bar - 1.0), style));
  for (int tenth = int(std::ceil(style.nearest * 10 - 1e-9)); tenth <= style.farthest * 10 + 1e-9;
       ++tenth) {
    const int at = x + int(std::lround((tenth / 10.0 - style.nearest) / span * (bar - 1)));
    const int length = tenth == 10 ? 2 * scale : scale;
    image.fillRect(at, top + h, at + 1, top + h + length, ink);
  }
  x += bar + gap;
  drawText(image, x, top, farText, scale, ink);
  x += textWidth(farText, scale) + 2 * gap;
  image.fillRect(x, top, x + h, top + h, kNoMatchColour);
  x += h + gap;
  drawText(image, x, top, kNoMatchLabel, scale, ink);
}

// Neighbours whose midpoints lie at most this many pixels apart are one surface: the pixels
// between them take the repeat in between. Farther apart they stand either side of a depth edge.
constexpr double kMidpointBridge = 2;

}  // namespace

std::uint32_t depthColour(float distance, double period, const RevealStyle& style) {
  return distance == RepeatMap::kNoMatch ? kNoMatchColour : greyOf(distance / period, style);
}

RepeatMap atMidpoints(const RepeatMap& map) {
  RepeatMap out = map;
  std::fill(out.distance.begin(), out.distance.end(), RepeatMap::kNoMatch);
  for (int y = 0; y < map.height; ++y) {
    float* row = out.distance.data() + std::size_t(y) * std::size_t(map.width);
    // The nearer point shows where two reach one pixel.
    const auto show = [&](long p, float d) {
      if (p < 0 || p >= map.width) return;
      float& at = row[p];
      if (at == RepeatMap::kNoMatch || d < at) at = d;
    };
    for (int x = 0; x < map.width; ++x) {
      const float d0 = map.at(x, y);
      if (d0 == RepeatMap::kNoMatch) continue;
      const double m0 = x + d0 / 2.0;
      show(std::lround(m0), d0);
      if (x + 1 == map.width) continue;
      const float d1 = map.at(x + 1, y);
      if (d1 == RepeatMap::kNoMatch) continue;
      const double m1 = x + 1 + d1 / 2.0;
      if (std::abs(m1 - m0) > kMidpointBridge || m1 == m0) continue;
      const double lo = std::min(m0, m1), hi = std::max(m0, m1);
      for (long p = long(std::ceil(lo)); p <= long(std::floor(hi)); ++p)
        show(p, float(d0 + (p - m0) / (m1 - m0) * (d1 - d0)));
    }
  }
  return out;
}

Image scaleBarStrip(int width, int largestScale, std::uint32_t background,
                    const RevealStyle& style) {
  for (int scale = std::max(1, largestScale); scale >= 1; --scale) {
    if (scaleBarText(scale, style) + kMinBar > width) continue;
    Image strip(width, (kGlyphHeight + 4) * scale, background);
    drawScaleBar(strip, 2 * scale, scale, style);
    return strip;
  }
  return Image(width, 0);
}

Image revealImage(const RepeatMap& map, const RevealStyle& style) {
  const Image strip = scaleBarStrip(
      map.width, std::clamp(int(std::lround(map.height / 180.0)), 1, 4), packRgb(0, 0, 0), style);
  const RepeatMap moved = style.atMidpoints ? atMidpoints(map) : RepeatMap{};
  const RepeatMap& shown = style.atMidpoints ? moved : map;
  Image image(map.width, map.height + strip.height, packRgb(0, 0, 0));
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x)
      image.at(x, y) = depthColour(shown.at(x, y), shown.period, style);
  }
  image.paste(strip, 0, map.height);
  return image;
}

}  // namespace stereo
