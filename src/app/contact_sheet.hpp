// The contact sheet: every scene as a small picture in one labelled grid.
#pragma once

#include <cstdint>
#include <vector>

#include "app/image.hpp"

namespace stereo {

// Reduces width x height colour values to outWidth x outHeight (each at most the input's) by
// area averaging: every output pixel is the mean of the input area it covers, partly covered
// input pixels counting in proportion, channel by channel.
Image downscaleArea(const std::uint32_t* pixels, int width, int height, int outWidth,
                    int outHeight);

// Multiplies every channel by gain, capped at 255.
void brighten(Image& image, double gain);

inline constexpr int kSheetColumns = 9;
inline constexpr int kThumbnailWidth = 320;

// The thumbnail size for pictures of width x height: kThumbnailWidth wide (or the picture's own
// width when narrower), same shape.
void thumbnailSize(int width, int height, int& outWidth, int& outHeight);

// Lays out thumbnails (all of one size; thumbnail k shows scene k + 1) in rows of kSheetColumns,
// each with its scene number under it.
Image composeContactSheet(const std::vector<Image>& thumbnails);

// Every scene as one fresh tick from seed on a width x height surface, brightened thumbnails
// laid out as above. The surface starts in twips of twipsPerPixel, as the saver's does.
Image renderContactSheet(std::uint32_t seed, int width, int height, double twipsPerPixel);

}  // namespace stereo
