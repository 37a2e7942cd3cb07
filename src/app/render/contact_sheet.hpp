// The contact sheets: every scene as a small picture in one labelled grid, of its dots and of
// the depth a viewer sees in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/render/depth_reveal.hpp"
#include "app/render/image.hpp"

namespace stereo {

// Reduces width x height colour values to outWidth x outHeight (each at most the input's) by
// area averaging: every output pixel is the mean of the input area it covers, partly covered
// input pixels counting in proportion, channel by channel.
Image downscaleArea(const std::uint32_t* pixels, int width, int height, int outWidth,
                    int outHeight);

// Reduces a depth map to outWidth x outHeight (each at most the map's) in depthColour: every
// output pixel shows the mean repeat distance of the matched pixels in the area it covers, or the
// no-match colour where unmatched pixels cover more than half of it. Averaging the colours
// instead would mix red into the greys: a pink that is no depth on the scale, and a pixel with a
// few stray unmatched ones would read farther than it is.
Image downscaleDepth(const RepeatMap& map, int outWidth, int outHeight);

// Multiplies every channel by gain, capped at 255.
void brighten(Image& image, double gain);

inline constexpr int kSheetColumns = 9;
inline constexpr int kThumbnailWidth = 320;

// The thumbnail size for pictures of width x height: kThumbnailWidth wide (or the picture's own
// width when narrower), same shape.
void thumbnailSize(int width, int height, int& outWidth, int& outHeight);

// Lays out thumbnails (all of one size; thumbnail k shows scene k + 1) in rows of kSheetColumns,
// each with labels[k] under it, on background. The labels are wrapped at spaces to the
// thumbnail's width (a cell grows to hold the longest word) in lettering two cells a pixel, or
// one where that would take more than three lines.
Image composeContactSheet(const std::vector<Image>& thumbnails,
                          const std::vector<std::string>& labels,
                          std::uint32_t background = packRgb(48, 48, 48));

// The scene numbers as labels, and the numbers with each scene's description from the table.
std::vector<std::string> sceneNumbers();
std::vector<std::string> sceneDescriptions();

struct ContactSheets {
  Image dots;   // brightened thumbnails of the pictures, numbered
  Image depth;  // their depth maps, labelled with the descriptions, over the scale bar; or empty
};

// Every scene as one fresh tick from seed on a width x height surface, laid out as above. The
// surface starts in twips of twipsPerPixel, as the saver's does. With withDepth, also the depth
// map of each full-size picture, reduced by downscaleDepth.
ContactSheets renderContactSheets(std::uint32_t seed, int width, int height, double twipsPerPixel,
                                  bool withDepth);

}  // namespace stereo
