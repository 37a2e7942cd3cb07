// Thumbnails by area averaging, of pictures and of depth maps, and the labelled grid of all
// scenes.
#include "app/render/contact_sheet.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "app/render/bitmap_font.hpp"
#include "engine/tick.hpp"
#include "shell/surface/framebuffer_surface.hpp"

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

Image downscaleDepth(const RepeatMap& map, int outWidth, int outHeight) {
  const Coverage cx = coverage(map.width, outWidth), cy = coverage(map.height, outHeight);
  // Rows first: per input row and output column, the matched share and its distance sum.
  std::vector<double> rows(std::size_t(map.height) * std::size_t(outWidth) * 2, 0.0);
  for (int y = 0; y < map.height; ++y) {
    double* dst = rows.data() + std::size_t(y) * std::size_t(outWidth) * 2;
    for (int o = 0; o < outWidth; ++o) {
      double matched = 0, sum = 0;
      for (int k = cx.first[std::size_t(o)]; k < cx.first[std::size_t(o) + 1]; ++k) {
        const float d = map.at(cx.index[std::size_t(k)], y);
        if (d == RepeatMap::kNoMatch) continue;
        matched += cx.weight[std::size_t(k)];
        sum += cx.weight[std::size_t(k)] * d;
      }
      dst[2 * o] = matched;
      dst[2 * o + 1] = sum;
    }
  }
  Image out(outWidth, outHeight);
  for (int o = 0; o < outHeight; ++o) {
    for (int x = 0; x < outWidth; ++x) {
      double matched = 0, sum = 0;
      for (int k = cy.first[std::size_t(o)]; k < cy.first[std::size_t(o) + 1]; ++k) {
        const double* src =
            rows.data() +
            (std::size_t(cy.index[std::size_t(k)]) * std::size_t(outWidth) + std::size_t(x)) * 2;
        matched += cy.weight[std::size_t(k)] * src[0];
        sum += cy.weight[std::size_t(k)] * src[1];
      }
      // Half matched or more (to rounding) shows the matched part's mean.
      out.at(x, o) =
          matched >= 0.5 - 1e-9 ? depthColour(float(sum / matched), map.period) : kNoMatchColour;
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

constexpr int kGap = 12;
constexpr int kMaxLabelLines = 3;
constexpr std::uint32_t kLabelColour = packRgb(235, 235, 235);
// Far greys come close to the dots sheet's grey background; a dark blue sets them apart.
constexpr std::uint32_t kDepthBackground = packRgb(20, 28, 64);

int widestWord(const std::vector<std::string>& labels, int scale) {
  int widest = 0;
  for (const std::string& label : labels) {
    for (std::size_t at = 0; at < label.size();) {
      const std::size_t end = std::min(label.find(' ', at), label.size());
      widest = std::max(widest, textWidth(std::string_view(label).substr(at, end - at), scale));
      at = end + 1;
    }
  }
  return widest;
}

}  // namespace

Image composeContactSheet(const std::vector<Image>& thumbnails,
                          const std::vector<std::string>& labels, std::uint32_t background) {
  if (thumbnails.empty()) return Image();
  const int tw = thumbnails[0].width, th = thumbnails[0].height;
  const int count = int(thumbnails.size());
  // Two cells a pixel, unless a label then takes more than kMaxLabelLines lines.
  int scale = 2, cellWidth = 0;
  std::vector<std::vector<std::string>> lines;
  std::size_t mostLines = 0;
  for (;; --scale) {
    cellWidth = std::max(tw, widestWord(labels, scale));
    lines.clear();
    mostLines = 0;
    for (int k = 0; k < count; ++k) {
      lines.push_back(k < int(labels.size()) ? wrapText(labels[std::size_t(k)], cellWidth, scale)
                                             : std::vector<std::string>());
      mostLines = std::max(mostLines, lines.back().size());
    }
    if (scale == 1 || mostLines <= kMaxLabelLines) break;
  }
  const int columns = std::min(count, kSheetColumns);
  const int rows = (count + columns - 1) / columns;
  const int lineHeight = (kGlyphHeight + 2) * scale;
  const int labelHeight = mostLines ? int(mostLines) * lineHeight - 2 * scale : 0;
  const int cellHeight = th + kGap / 2 + labelHeight;
  Image sheet(kGap + columns * (cellWidth + kGap), kGap + rows * (cellHeight + kGap), background);
  for (int k = 0; k < count; ++k) {
    const int x = kGap + (k % columns) * (cellWidth + kGap);
    const int y = kGap + (k / columns) * (cellHeight + kGap);
    sheet.paste(thumbnails[std::size_t(k)], x + (cellWidth - tw) / 2, y);
    const std::vector<std::string>& label = lines[std::size_t(k)];
    for (std::size_t n = 0; n < label.size(); ++n) {
      // Labels of one line (numbers) sit centred; where some wrap, all align left.
      const int indent = mostLines == 1 ? (cellWidth - textWidth(label[n], scale)) / 2 : 0;
      drawText(sheet, x + indent, y + th + kGap / 2 + int(n) * lineHeight, label[n], scale,
               kLabelColour);
    }
  }
  return sheet;
}

std::vector<std::string> sceneNumbers() {
  std::vector<std::string> labels;
  for (int n = 1; n <= kSceneCount; ++n)
    labels.push_back(std::to_string(n));
  return labels;
}

std::vector<std::string> sceneDescriptions() {
  std::vector<std::string> labels;
  for (int n = 1; n <= kSceneCount; ++n) {
    // The font has capitals only.
    std::string label = std::to_string(n) + " " + sceneEntry(n).description;
    for (char& c : label)
      c = char(std::toupper(static_cast<unsigned char>(c)));
    labels.push_back(label);
  }
  return labels;
}

ContactSheets renderContactSheets(std::uint32_t seed, int width, int height, double twipsPerPixel,
                                  bool withDepth) {
  int tw = 0, th = 0;
  thumbnailSize(width, height, tw, th);
  // Sparse one-pixel dots would fade to near black when averaged; with this gain two dots in the
  // area of one thumbnail pixel show it at full brightness, and one at half.
  const double gain = std::max(1.0, double(width) * height / (double(tw) * th) / 2);
  std::vector<Image> thumbnails, depths;
  // Every scene starts on a new surface, copied from a blank one into the same memory: buffers
  // freed and taken again for each scene came back as fresh pages, faulted in one by one.
  const FramebufferSurface blank(width, height, twipsPerPixel);
  FramebufferSurface surface = blank;
  std::vector<std::uint32_t> colours;
  for (int n = 1; n <= kSceneCount; ++n) {
    auto state = std::make_unique<SaverState>();
    surface = blank;
    SeedHost host(seed);
    runTick(*state, surface, host, n);
    surface.expandColours(colours);
    thumbnails.push_back(downscaleArea(colours.data(), width, height, tw, th));
    brighten(thumbnails.back(), gain);
    if (withDepth)
      depths.push_back(downscaleDepth(matchRepeats(colours.data(), width, height), tw, th));
  }
  ContactSheets sheets;
  sheets.dots = composeContactSheet(thumbnails, sceneNumbers());
  if (withDepth) {
    const Image grid = composeContactSheet(depths, sceneDescriptions(), kDepthBackground);
    const Image bar =
        scaleBarStrip(grid.width, std::clamp(grid.width / 960, 1, 4), kDepthBackground);
    sheets.depth = Image(grid.width, grid.height + bar.height, kDepthBackground);
    sheets.depth.paste(grid, 0, 0);
    sheets.depth.paste(bar, 0, grid.height);
  }
  return sheets;
}

}  // namespace stereo
