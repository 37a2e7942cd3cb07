// Depth maps read through libpng.
#include "app/depthmap/depth_map_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace stereo {

namespace {

// The signature and the header chunk: all that is needed to say what a file is and how large.
constexpr std::size_t kHeadBytes = 24;

std::uint32_t bigEndian(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
         std::uint32_t(p[3]);
}

// An open file, closed however the read ends.
struct OpenFile {
  FILE* file = nullptr;
  ~OpenFile() {
    if (file) std::fclose(file);
  }
};

// Opens path for reading if it is a PNG of a usable size; the reason otherwise. A FIFO or device
// is never opened for a read that could wait.
std::string openPng(const std::string& path, OpenFile& open) {
  const std::string name = "depth map " + path + ": ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return name + std::strerror(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return name + (S_ISDIR(st.st_mode) ? "a folder, not a PNG file" : "not a regular file");
  }
  open.file = fdopen(fd, "rb");
  if (!open.file) {
    ::close(fd);
    return name + std::strerror(errno);
  }
  unsigned char head[kHeadBytes];
  const std::size_t got = std::fread(head, 1, kHeadBytes, open.file);
  if (got < 8 || png_sig_cmp(head, 0, 8) != 0) return name + "not a PNG file";
  if (got < kHeadBytes || std::memcmp(head + 12, "IHDR", 4) != 0)
    return name + "truncated or damaged PNG file (no header)";
  const std::uint32_t w = bigEndian(head + 16), h = bigEndian(head + 20);
  if (w == 0 || h == 0)
    return name + std::to_string(w) + "x" + std::to_string(h) + " has no pixels";
  if (w > std::uint32_t(kMaxDepthMapSide) || h > std::uint32_t(kMaxDepthMapSide)) {
    return name + std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
           std::to_string(kMaxDepthMapSide) + " on a side";
  }
  if (std::fseek(open.file, 8, SEEK_SET) != 0) return name + std::strerror(errno);
  return {};
}

// What libpng reports goes here, and the read jumps back out.
struct Decoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[160] = {};
  ~Decoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void onError(png_structp png, png_const_charp text) {
  auto* d = static_cast<Decoder*>(png_get_error_ptr(png));
  std::snprintf(d->message, sizeof d->message, "%s", text);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The grey of one decoded pixel: 16-bit channels, grey or red, green, blue, then any alpha.
std::uint16_t greyOf(const png_byte* p, int channels) {
  auto channel = [p](int k) { return double(p[2 * k] << 8 | p[2 * k + 1]); };
  const bool colour = channels >= 3;
  double grey =
      colour ? 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2) : channel(0);
  if (channels == 2 || channels == 4) grey = grey * channel(channels - 1) / 65535.0;
  return std::uint16_t(std::lround(std::clamp(grey, 0.0, 65535.0)));
}

// The libpng calls, in a frame that holds nothing to destroy: a jump out of them skips no
// destructor. The buffers live in the caller's frame.
bool decode(Decoder& d, FILE* file, GreyImage& map, std::vector<png_byte>& rows) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_init_io(d.png, file);
  png_set_sig_bytes(d.png, 8);
  png_set_user_limits(d.png, kMaxDepthMapSide, kMaxDepthMapSide);
  png_read_info(d.png, d.info);
  png_set_expand(d.png);     // palettes to colour, greys below 8 bits to 8, tRNS to alpha
  png_set_expand_16(d.png);  // every channel 16 bits: an 8-bit g becomes g * 257
  const int passes = png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  const int width = int(png_get_image_width(d.png, d.info));
  const int height = int(png_get_image_height(d.png, d.info));
  const int channels = png_get_channels(d.png, d.info);
  const std::size_t rowBytes = png_get_rowbytes(d.png, d.info);
  // An interlaced picture comes in passes over every row; any other a row at a time.
  const std::size_t held = passes > 1 ? std::size_t(height) : 1;
  rows.resize(rowBytes * held);
  map.width = width;
  map.height = height;
  map.values.resize(std::size_t(width) * std::size_t(height));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      png_byte* row = rows.data() + (passes > 1 ? rowBytes * std::size_t(y) : 0);
      png_read_row(d.png, row, nullptr);
      if (pass + 1 < passes) continue;
      std::uint16_t* out = map.values.data() + std::size_t(y) * std::size_t(width);
      for (int x = 0; x < width; ++x)
        out[x] = greyOf(row + std::size_t(x) * std::size_t(2 * channels), channels);
    }
  }
  return true;
}

bool endsWithPng(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

}  // namespace

std::string checkDepthMapHeader(const std::string& path) {
  OpenFile open;
  return openPng(path, open);
}

std::string readDepthMap(const std::string& path, GreyImage& map) {
  OpenFile open;
  if (std::string refusal = openPng(path, open); !refusal.empty()) return refusal;
  Decoder d;
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
  if (d.png) d.info = png_create_info_struct(d.png);
  if (!d.png || !d.info) return "depth map " + path + ": not enough memory to read it";
  std::vector<png_byte> rows;
  try {
    if (!decode(d, open.file, map, rows)) {
      map = GreyImage{};
      return "depth map " + path + ": truncated or damaged PNG file (" + d.message + ")";
    }
  } catch (const std::bad_alloc&) {
    map = GreyImage{};
    return "depth map " + path + ": not enough memory to read it";
  }
  return {};
}

std::string listDepthMaps(const std::string& path, std::vector<std::string>& files) {
  files.clear();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // Whatever it is, reading it says what is wrong with it.
    files.push_back(path);
    return {};
  }
  DIR* dir = opendir(path.c_str());
  if (!dir) return "depth maps " + path + ": " + std::strerror(errno);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !endsWithPng(name)) continue;
    files.push_back(path + (path.back() == '/' ? "" : "/") + name);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  if (files.empty()) return "depth maps " + path + ": a folder with no PNG files in it";
  return {};
}

}  // namespace stereo
