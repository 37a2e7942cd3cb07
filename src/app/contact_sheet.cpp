// Thumbnails by area averaging, and the labelled grid of all scenes.
#include "app/contact_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/bitmap_font.hpp"
#include "engine/tick.hpp"
#include "shell/framebuffer_surface.hpp"

namespace stereo {

namespace {

// For each output index along one axis: the input indices it covers and how much of each.
struct Coverage {
  std::vector<int> first;      // per output index, into weights
  std::vector<int> index;      // input index of each weight
  std::vector<double> weight;  // fraction of the output cell, summing to 1 per cell
};

Coverage coverage(int in, int out) {
  Coverage c;
  const double step = double(in) / out;
  for (int o = 0; o < out; ++o) {
    c.first.push_back(int(c.index.size()));
    const double a = o * step, b = (o + 1) * step;
    for (int i = int(std::floor(a)); i < in && i < b; ++i) {
      const double part = std::min<double>(i + 1, b) - std::max<double>(i, a);
      if (part <= 0) continue;
      c.index.push_back(i);
      c.weight.push_back(part / step);
    }
  }
  c.first.push_back(int(c.index.size()));
  return c;
}

// Plays the role of the saver for one tick: the seed, and nothing else.
class SeedHost final : public Host {
 public:
  explicit SeedHost(std::uint32_t seed) : seed_(seed) {}
  void yieldEvents() override {}
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return seed_++; }

 private:
  std::uint32_t seed_;
};

}  // namespace

Image downscaleArea(const std::uint32_t* pixels, int width, int height, int outWidth,
                    int outHeight) {
  const Coverage cx = coverage(width, outWidth), cy = coverage(height, outHeight);
  // Rows first: every input row reduced to outWidth, three channels each.
  std::vector<double> rows(std::size_t(height) * std::size_t(outWidth) * 3, 0.0);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* src = pixels + std::size_t(y) * std::size_t(width);
    double* dst = rows.data() + std::size_t(y) * std::size_t(outWidth) * 3;
    for (int o = 0; o < outWidth; ++o) {
      double r = 0, g = 0, b = 0;
      for (int k = cx.first[std::size_t(o)]; k < cx.first[std::size_t(o) + 1]; ++k) {
        const std::uint32_t c = src[cx.index[std::size_t(k)]];
        const double w = cx.weight[std::size_t(k)];
        r += w * redOf(c);
        g += w * greenOf(c);
        b += w * blueOf(c);
      }
      dst[3 * o] = r;
      dst[3 * o + 1] = g;
      dst[3 * o + 2] = b;
    }
  }
  Image out(outWidth, outHeight);
  for (int o = 0; o < outHeight; ++o) {
    for (int x = 0; x < outWidth; ++x) {
      double ch[3] = {0, 0, 0};
      for (int k = cy.first[std::size_t(o)]; k < cy.first[std::size_t(o) + 1]; ++k) {
        const double* src =
            rows.data() +
            (std::size_t(cy.index[std::size_t(k)]) * std::size_t(outWidth) + std::size_t(x)) * 3;
        const double w = cy.weight[std::size_t(k)];
        for (int c = 0; c < 3; ++c)
          ch[c] += w * src[c];
      }
      out.at(x, o) =
          packRgb(int(std::lround(ch[0])), int(std::lround(ch[1])), int(std::lround(ch[2])));
    }
  }
  return out;
}

void brighten(Image& image, double gain) {
  for (std::uint32_t& c : image.pixels) {
    const auto up = [gain](int v) { return std::min(255, int(std::lround(v * gain))); };
    c = packRgb(up(redOf(c)), up(greenOf(c)), up(blueOf(c)));
  }
}

void thumbnailSize(int width, int height, int& outWidth, int& outHeight) {
  outWidth = std::min(width, kThumbnailWidth);
  outHeight = std::max(1, int(std::lround(double(height) * outWidth / width)));
}

namespace {

constexpr int kLabelScale = 2;
constexpr int kGap = 12;
constexpr std::uint32_t kSheetBackground = packRgb(48, 48, 48);
constexpr std::uint32_t kLabelColour = packRgb(235, 235, 235);

}  // namespace

Image composeContactSheet(const std::vector<Image>& thumbnails) {
  if (thumbnails.empty()) return Image();
  const int tw = thumbnails[0].width, th = thumbnails[0].height;
  const int count = int(thumbnails.size());
  const int columns = std::min(count, kSheetColumns);
  const int rows = (count + columns - 1) / columns;
  const int label = kGlyphHeight * kLabelScale;
  const int cellWidth = std::max(tw, textWidth("00", kLabelScale));
  const int cellHeight = th + kGap / 2 + label;
  Image sheet(kGap + columns * (cellWidth + kGap), kGap + rows * (cellHeight + kGap),
              kSheetBackground);
  for (int k = 0; k < count; ++k) {
    const int x = kGap + (k % columns) * (cellWidth + kGap);
    const int y = kGap + (k / columns) * (cellHeight + kGap);
    sheet.paste(thumbnails[std::size_t(k)], x + (cellWidth - tw) / 2, y);
    const std::string number = std::to_string(k + 1);
    drawText(sheet, x + (cellWidth - textWidth(number, kLabelScale)) / 2, y + th + kGap / 2, number,
             kLabelScale, kLabelColour);
  }
  return sheet;
}

Image renderContactSheet(std::uint32_t seed, int width, int height, double twipsPerPixel) {
  int tw = 0, th = 0;
  thumbnailSize(width, height, tw, th);
  // Sparse one-pixel dots would fade to near black when averaged; with this gain two dots in the
  // area of one thumbnail pixel show it at full brightness, and one at half.
  const double gain = std::max(1.0, double(width) * height / (double(tw) * th) / 2);
  std::vector<Image> thumbnails;
  for (int n = 1; n <= kSceneCount; ++n) {
    auto state = std::make_unique<SaverState>();
    FramebufferSurface surface(width, height, twipsPerPixel);
    SeedHost host(seed);
    runTick(*state, surface, host, n);
    thumbnails.push_back(downscaleArea(surface.expandColours().data(), width, height, tw, th));
    brighten(thumbnails.back(), gain);
  }
  return composeContactSheet(thumbnails);
}

}  // namespace stereo
