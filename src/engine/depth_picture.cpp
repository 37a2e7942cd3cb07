// A depth map drawn as a random-dot stereogram. Each row links every pixel to its partner at the
// repeat distance its depth gives, symmetrically about the point between the eyes, and drops a
// link where a nearer part of the surface blocks the line of sight from one eye (the method of
// Thimbleby, Inglis and Witten, "Displaying 3D images: algorithms for single-image random-dot
// stereograms", IEEE Computer, 1994). Only linked pixels share a colour, so no ghost copy of a
// shape lands in the background, and depth edges stay sharp.
#include "engine/depth_picture.hpp"

#include <algorithm>
#include <cmath>

#include "engine/dot_field.hpp"

namespace stereo {

ScaledDepth::ScaledDepth(const GreyImage& map, int width, int height)
    : map_(map), width_(width), height_(height) {
  if (map.width > 0 && map.height > 0 && width > 0 && height > 0) {
    scale_ = std::min(double(width) / map.width, double(height) / map.height);
    left_ = (width - map.width * scale_) / 2;
    top_ = (height - map.height * scale_) / 2;
  }
  columns_.assign(std::size_t(std::max(map.width, 0)), 0.0);
}

void ScaledDepth::row(int y, double* out) {
  std::fill(out, out + width_, 0.0);
  if (!(scale_ > 0)) return;
  const int mw = map_.width, mh = map_.height;
  const double v = (y + 0.5 - top_) / scale_;
  if (v < 0 || v >= mh) return;
  constexpr double toGrey = 1.0 / 257.0;
  if (scale_ >= 1) {
    // Between the centres of the two nearest rows, then of the two nearest columns.
    const double fy = std::clamp(v - 0.5, 0.0, double(mh - 1));
    const int y0 = int(fy), y1 = std::min(y0 + 1, mh - 1);
    const double wy = fy - y0;
    for (int u = 0; u < mw; ++u)
      columns_[std::size_t(u)] = (map_.at(u, y0) * (1 - wy) + map_.at(u, y1) * wy) * toGrey;
    for (int x = 0; x < width_; ++x) {
      const double u = (x + 0.5 - left_) / scale_;
      if (u < 0 || u >= mw) continue;
      const double fx = std::clamp(u - 0.5, 0.0, double(mw - 1));
      const int x0 = int(fx), x1 = std::min(x0 + 1, mw - 1);
      const double wx = fx - x0;
      out[x] = columns_[std::size_t(x0)] * (1 - wx) + columns_[std::size_t(x1)] * wx;
    }
    return;
  }
  // The rows the drawn row covers, each weighted by how much of it lies under the drawn row.
  const double r0 = std::max(0.0, (y - top_) / scale_),
               r1 = std::min(double(mh), (y + 1 - top_) / scale_);
  std::fill(columns_.begin(), columns_.end(), 0.0);
  double rowWeight = 0;
  for (int r = int(r0); r < mh && r < r1; ++r) {
    const double w = std::min(r1, r + 1.0) - std::max(r0, double(r));
    if (w <= 0) continue;
    rowWeight += w;
    for (int u = 0; u < mw; ++u)
      columns_[std::size_t(u)] += w * map_.at(u, r);
  }
  if (!(rowWeight > 0)) return;
  for (int x = 0; x < width_; ++x) {
    const double u = (x + 0.5 - left_) / scale_;
    if (u < 0 || u >= mw) continue;
    const double c0 = std::max(0.0, (x - left_) / scale_),
                 c1 = std::min(double(mw), (x + 1 - left_) / scale_);
    double sum = 0, weight = 0;
    for (int c = int(c0); c < mw && c < c1; ++c) {
      const double w = std::min(c1, c + 1.0) - std::max(c0, double(c));
      if (w <= 0) continue;
      sum += w * columns_[std::size_t(c)];
      weight += w;
    }
    if (weight > 0) out[x] = sum / (weight * rowWeight) * toGrey;
  }
}

double depthDotShare(int width, int height) {
  // A strip field's 24,000 plots fall at random, some on the same pixel: they light this share.
  const double pixels = double(width) * double(height);
  return pixels > 0 ? 1 - std::exp(-24000 / pixels) : 1.0;
}

namespace {

struct Dot {
  std::int32_t x, y;
  std::int32_t colour;  // palette index 9..15
};

}  // namespace

TickResult runDepthTick(SaverState& st, DrawingSurface& surface, Host& host, const GreyImage& map) {
  // Every pixel is its own, whatever unit the last scene left.
  surface.setScaleMode(ScaleMode::pixels);
  st.surfaceWidth = surface.scaleWidth();
  st.surfaceHeight = surface.scaleHeight();
  host.rearmTimer(5000);
  st.random.seed(host.randomSeed());
  Tick tick{st, surface, host};
  tick.periodDivisor = 6;
  st.tileDivisor = 6;
  st.sceneNumber = 0;
  surface.setBackgroundColor(rgb(0, 0, 0));

  const int W = int(st.surfaceWidth), H = int(st.surfaceHeight);
  const double period = st.surfaceWidth / tick.periodDivisor;
  // The viewer's eyes are two periods apart, so that the field's own period (black) lies as far
  // behind the screen as the eyes are in front of it; a repeat distance s then lies at a depth of
  // s / (2 P - s) eye distances behind the screen, and a line of sight from depth d to an eye
  // rises by 2 (d + 1) / (2 P) per pixel towards it.
  const double eyes = 2 * period;
  const double share = depthDotShare(W, H);

  std::vector<Dot> dots;
  dots.reserve(std::size_t(share * W * H * 1.1) + 16);
  if (W > 0 && H > 0) {
    ScaledDepth scaled(map, W, H);
    const auto columns = std::size_t(W);
    std::vector<double> grey(columns), depth(columns);
    std::vector<int> separation(columns), same(columns);
    std::vector<std::int8_t> colour(columns);
    // A line of sight reaches the screen half its repeat distance from the pixel, at most half a
    // period: only the surface that near can block it. The nearest depth within that reach of
    // each pixel (van Herk and Gil-Werman's running minimum, in three passes a row) ends the walk
    // along the line of sight where nothing nearer can be met.
    const int reach = int(std::ceil(period / 2));
    const std::size_t padded = columns + 2 * std::size_t(reach);
    const std::size_t block = 2 * std::size_t(reach) + 1;
    std::vector<double> ahead(padded), behind(padded), nearestWithin(columns);
    // Working a row out takes about as long as 4 us (a yield's charge) per 128 pixels: yielding
    // that often lets the window's pacing stop this picture at its frame boundaries while it is
    // worked out, so that the other pictures go on drawing meanwhile. The last picture stands
    // until the dots begin.
    const int yieldsPerRow = (W + 127) / 128;
    for (int y = 0; y < H; ++y) {
      for (int k = 0; k < yieldsPerRow; ++k)
        tick.yieldEvents();
      scaled.row(y, grey.data());
      for (int x = 0; x < W; ++x) {
        const double s = repeatPeriods(grey[std::size_t(x)]) * period;
        separation[std::size_t(x)] = int(std::lround(s));
        depth[std::size_t(x)] = s / (eyes - s);
        same[std::size_t(x)] = x;
      }
      // The depths padded with nothing on either side, a block of the window's width at a time.
      auto at = [&](std::size_t i) {
        return i >= std::size_t(reach) && i - std::size_t(reach) < columns
                   ? depth[i - std::size_t(reach)]
                   : 1e300;
      };
      for (std::size_t i = 0; i < padded; ++i)
        ahead[i] = i % block == 0 ? at(i) : std::min(ahead[i - 1], at(i));
      for (std::size_t i = padded; i-- > 0;)
        behind[i] =
            i % block == block - 1 || i == padded - 1 ? at(i) : std::min(behind[i + 1], at(i));
      for (std::size_t x = 0; x < columns; ++x)
        nearestWithin[x] = std::min(behind[x], ahead[x + block - 1]);
      for (int x = 0; x < W; ++x) {
        const int s = separation[std::size_t(x)];
        // Odd distances lean left on one row and right on the next.
        int left = x - (s + (s & y & 1)) / 2;
        int right = left + s;
        if (left < 0 || right >= W || s <= 0) continue;
        // Both lines of sight, from the surface behind x to each eye, must pass in front of the
        // surface until they are nearer than anything within their reach.
        const double d = depth[std::size_t(x)];
        const double rise = 2 * (d + 1) / eyes;
        bool visible = true;
        for (int t = 1;; ++t) {
          const double ray = d - rise * t;
          if (ray <= nearestWithin[std::size_t(x)]) break;
          if ((x - t >= 0 && depth[std::size_t(x - t)] < ray) ||
              (x + t < W && depth[std::size_t(x + t)] < ray)) {
            visible = false;
            break;
          }
        }
        if (!visible) continue;
        // Joins left and right into one chain of links that always point to the right, keeping
        // what earlier pixels linked.
        for (int l = same[std::size_t(left)]; l != left && l != right;
             l = same[std::size_t(left)]) {
          if (l < right) {
            left = l;
          } else {
            same[std::size_t(left)] = right;
            left = right;
            right = l;
          }
        }
        same[std::size_t(left)] = right;
      }
      // The rightmost pixel of each chain chooses: a dot (in one of the palette's seven bright
      // colours) or black; the others take its choice.
      for (int x = W - 1; x >= 0; --x) {
        const int to = same[std::size_t(x)];
        if (to != x) {
          colour[std::size_t(x)] = colour[std::size_t(to)];
          continue;
        }
        std::int8_t c = 0;
        if (tick.nextRandom() < share) c = std::int8_t(std::floor(7 * tick.nextRandom() + 9));
        colour[std::size_t(x)] = c;
      }
      for (int x = 0; x < W; ++x)
        if (colour[std::size_t(x)] != 0) dots.push_back({x, y, colour[std::size_t(x)]});
    }
  }
  // The picture thickens evenly while it is drawn: its dots in a random order.
  for (std::size_t i = dots.size(); i > 1; --i) {
    const auto j = std::size_t(std::floor(double(i) * tick.nextRandom()));
    std::swap(dots[i - 1], dots[j]);
  }

  surface.clear();
  surface.setPenWidth(1);
  for (const Dot& dot : dots) {
    surface.plot(float(dot.x), float(dot.y), palette16(dot.colour));
    tick.yieldEvents();
  }
  drawGuideDots(tick);
  return {0};
}

}  // namespace stereo
