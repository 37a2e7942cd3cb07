// Depth maps read from PNG files of every kind a user may bring (8- and 16-bit grey, colour,
// palette, transparency, interlaced), and a folder of them shown in name order with the files
// that cannot be read left out, each with one line.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/depthmap/depth_map_file.hpp"
#include "app/depthmap/depth_map_list.hpp"

namespace stereo {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/depthmapXXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Writes a PNG of width x height from samples (channels per pixel, in the file's bit depth).
void writePng(const std::string& path, int width, int height, int colourType, int bits,
              const std::vector<int>& samples, bool interlaced = false,
              const std::vector<png_color>& palette = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bits, colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_write_info(png, info);
  const int channels = int(samples.size()) / (width * height);
  std::vector<png_byte> bytes;
  for (int s : samples) {
    if (bits == 16) bytes.push_back(png_byte(s >> 8));
    bytes.push_back(png_byte(s & 0xff));
  }
  const std::size_t rowBytes = std::size_t(width * channels * (bits / 8));
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y)
    rows.push_back(bytes.data() + std::size_t(y) * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST(DepthMapFile, EveryKindOfPngGivesItsGreys) {
  TempDir dir;
  struct Case {
    const char* name;
    int type, bits;
    std::vector<int> samples;  // 2 x 2 pixels
    std::vector<std::uint16_t> want;
    bool interlaced = false;
  };
  const Case cases[] = {
      {"grey8", PNG_COLOR_TYPE_GRAY, 8, {0, 1, 128, 255}, {0, 257, 128 * 257, 65535}},
      {"grey16", PNG_COLOR_TYPE_GRAY, 16, {0, 1, 40000, 65535}, {0, 1, 40000, 65535}},
      // Luminance: pure red, green and blue weigh 0.2126, 0.7152 and 0.0722.
      {"rgb8",
       PNG_COLOR_TYPE_RGB,
       8,
       {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255},
       {13933, 46871, 4732, 65535}},
      // Transparent is far: the grey times its opacity.
      {"grey alpha8",
       PNG_COLOR_TYPE_GRAY_ALPHA,
       8,
       {255, 255, 255, 0, 255, 51, 0, 255},
       {65535, 0, 13107, 0}},
      {"interlaced grey8",
       PNG_COLOR_TYPE_GRAY,
       8,
       {0, 1, 128, 255},
       {0, 257, 128 * 257, 65535},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path + "/map.png";
    writePng(path, 2, 2, c.type, c.bits, c.samples, c.interlaced);
    GreyImage map;
    ASSERT_EQ(readDepthMap(path, map), "");
    EXPECT_EQ(map.width, 2);
    EXPECT_EQ(map.height, 2);
    EXPECT_EQ(map.values, c.want);
  }
  // A palette picture of two colours, black and white.
  const std::string path = dir.path + "/palette.png";
  writePng(path, 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, false, {{0, 0, 0}, {255, 255, 255}});
  GreyImage map;
  ASSERT_EQ(readDepthMap(path, map), "");
  EXPECT_EQ(map.values, (std::vector<std::uint16_t>{65535, 0}));
}

TEST(DepthMapList, AFolderInNameOrderLeavesOutWhatCannotBeReadSayingSoOnce) {
  TempDir dir;
  writePng(dir.path + "/b.png", 1, 1, PNG_COLOR_TYPE_GRAY, 8, {10});
  writePng(dir.path + "/C.PNG", 1, 1, PNG_COLOR_TYPE_GRAY, 8, {30});
  writePng(dir.path + "/a.png", 1, 1, PNG_COLOR_TYPE_GRAY, 8, {20});
  writePng(dir.path + "/notes.txt", 1, 1, PNG_COLOR_TYPE_GRAY, 8, {40});
  // Truncated: the header passes, the pixels are missing when its turn comes.
  writePng(dir.path + "/d.png", 64, 64, PNG_COLOR_TYPE_GRAY, 8, std::vector<int>(4096, 7));
  ASSERT_EQ(truncate((dir.path + "/d.png").c_str(), 60), 0);
  // Not a PNG at all: left out at once.
  std::FILE* f = std::fopen((dir.path + "/e.png").c_str(), "w");
  std::fputs("not a picture", f);
  std::fclose(f);

  std::vector<std::string> lines;
  DepthMapList maps(dir.path, [&](const std::string& line) { lines.push_back(line); });
  ASSERT_EQ(lines, std::vector<std::string>{"depth map " + dir.path + "/e.png: not a PNG file"});
  // C.PNG sorts first (upper case before lower), then a, b and d.
  EXPECT_EQ(maps.size(), 4u);
  std::vector<int> shown;
  for (long tick = 0; tick < 6; ++tick) {
    const auto map = maps.mapForTick(tick);
    ASSERT_NE(map, nullptr);
    shown.push_back(map->values[0] / 257);
  }
  // Tick 3 found d.png truncated and went on with the next: three maps left, so tick 3 is the
  // first again, and so on round.
  EXPECT_EQ(shown, (std::vector<int>{30, 20, 10, 30, 20, 10}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("depth map " + dir.path + "/d.png: truncated or damaged PNG file", 0),
            0u)
      << lines[1];
  EXPECT_EQ(maps.size(), 3u);

  // Nothing usable: no map, and the saver draws the scenes.
  lines.clear();
  DepthMapList none(dir.path + "/e.png", [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(none.mapForTick(0), nullptr);
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace stereo
