// Depth maps from PNG files: a file read into greys, and the files a path names.
#pragma once

#include <string>
#include <vector>

#include "engine/depth_picture.hpp"

namespace stereo {

// The largest side a depth map may have; larger ones are refused before anything is allocated.
inline constexpr int kMaxDepthMapSide = 16384;

// Reads an 8- or 16-bit PNG, greyscale or colour (its luminance), any transparency over black
// (far), into 16-bit greys. Returns the one-line reason it cannot, starting with the path
// ("depth map a.png: not a PNG file"), or the empty string.
std::string readDepthMap(const std::string& path, GreyImage& map);

// Only the signature and the size: what can be said of a file without decoding it.
std::string checkDepthMapHeader(const std::string& path);

// The files PATH names: itself, or for a folder the PNG files in it (by their extension, any
// case) in name order. Returns the reason there are none, or the empty string.
std::string listDepthMaps(const std::string& path, std::vector<std::string>& files);

}  // namespace stereo
