// wlpixels: what a screenshot shows, for the Wayland tests. Reads a binary PPM (grim -t ppm: no
// compression to spend time on at either end), a PNG (the renderer's) or an XWD dump (xwd -root of
// an Xvfb) and prints, for a rectangle of it: its pixels, how many have the
// background colour, how many are lit (not black), and how many cells of a grid over it hold no
// lit pixel.
//   wlpixels FILE BACKGROUND(RRGGBB) GRID [X Y W H]
//   wlpixels --same FILE X Y PICTURE [N]: whether the screenshot holds the picture exactly, its
//   top-left corner at (X, Y), each of its pixels as an N x N block (N 1 by default); says how
//   many pixels differ (status 1 when any do)
//   wlpixels --blocks FILE N: whether the screenshot is made of whole N x N blocks of one colour
//   each, counted from its top-left corner, and how many colours it has (status 1 when a block
//   is broken)
#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Memory the kernel fills in one call: a picture of an 8K output is 133 MB, and taking a fault
// for each of its 4 KB pages as it is first written cost a third of reading a screenshot. (Huge
// pages cost less still, but now and then stalled for a second on a busy machine.)
template <class T>
struct PopulatedPages {
  using value_type = T;
  PopulatedPages() = default;
  template <class U>
  PopulatedPages(const PopulatedPages<U>&) {}
  T* allocate(std::size_t n) {
    void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { munmap(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PopulatedPages<U>&) const {
    return true;
  }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t, PopulatedPages<std::uint32_t>> rgb;  // 0xRRGGBB, row by row
};

// A file's bytes, mapped (not copied: a screenshot of an 8K output is some 100 MB).
struct Bytes {
  const unsigned char* bytes = nullptr;
  std::size_t count = 0;
  const unsigned char* data() const { return bytes; }
  std::size_t size() const { return count; }
  unsigned char operator[](std::size_t at) const { return bytes[at]; }
};

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "wlpixels: %s\n", why.c_str());
  std::exit(2);
}

Picture readPng(const char* path, const Bytes& d) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, d.data(), d.size()))
    die(std::string(path) + ": " + image.message);
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  Picture p;
  p.width = int(image.width);
  p.height = int(image.height);
  p.rgb.resize(std::size_t(p.width) * std::size_t(p.height));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
    die(std::string(path) + ": " + image.message);
  for (auto& v : p.rgb)
    v &= 0xffffffu;
  return p;
}

// Binary PPM of 8 bits a channel, what grim -t ppm writes: "P6", width, height and 255, each
// after white space or a comment line, then one white space character and the rows.
Picture readPpm(const char* path, const Bytes& d) {
  std::size_t at = 2;
  auto number = [&](const char* what) {
    for (;;) {
      while (at < d.size() && std::isspace(d[at]))
        ++at;
      if (at >= d.size() || d[at] != '#') break;
      while (at < d.size() && d[at] != '\n')
        ++at;
    }
    long v = 0;
    const std::size_t from = at;
    while (at < d.size() && std::isdigit(d[at]) && v <= 1000000)
      v = v * 10 + (d[at++] - '0');
    if (at == from || v > 1000000) die(std::string(path) + ": PPM without a valid " + what);
    return v;
  };
  const long width = number("width"), height = number("height"), maxval = number("maximum");
  if (maxval != 255)
    die(std::string(path) + ": PPM of maximum " + std::to_string(maxval) + ", not 255");
  if (at >= d.size() || !std::isspace(d[at])) die(std::string(path) + ": PPM header unended");
  ++at;
  const std::size_t count = std::size_t(width) * std::size_t(height);
  if (d.size() - at < count * 3) die(std::string(path) + ": truncated PPM");
  Picture p;
  p.width = int(width);
  p.height = int(height);
  p.rgb.resize(count);
  const unsigned char* s = d.data() + at;
  for (std::size_t i = 0; i < count; ++i, s += 3)
    p.rgb[i] = std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
  return p;
}

std::uint32_t be32(const Bytes& d, std::size_t at) {
  return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 |
         std::uint32_t(d[at + 2]) << 8 | std::uint32_t(d[at + 3]);
}

int shiftOf(std::uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// X window dumps of 32 bits per pixel, the only kind an Xvfb of depth 24 writes.
Picture readXwd(const Bytes& d) {
  if (d.size() < 100) die("short XWD file");
  const std::uint32_t header = be32(d, 0), width = be32(d, 16), height = be32(d, 20),
                      order = be32(d, 28), bpp = be32(d, 44), pitch = be32(d, 48),
                      red = be32(d, 56), green = be32(d, 60), blue = be32(d, 64),
                      colours = be32(d, 76);
  if (bpp != 32) die("XWD of " + std::to_string(bpp) + " bits per pixel");
  const std::size_t start = header + std::size_t(colours) * 12;
  if (d.size() < start + std::size_t(pitch) * height) die("truncated XWD file");
  Picture p;
  p.width = int(width);
  p.height = int(height);
  p.rgb.resize(std::size_t(width) * height);
  const int rs = shiftOf(red), gs = shiftOf(green), bs = shiftOf(blue);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + std::size_t(y) * pitch + std::size_t(x) * 4;
      const std::uint32_t v = order == 0 ? std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 |
                                               std::uint32_t(d[at + 2]) << 16 |
                                               std::uint32_t(d[at + 3]) << 24
                                         : be32(d, at);
      p.rgb[std::size_t(y) * width + x] =
          ((v & red) >> rs) << 16 | ((v & green) >> gs) << 8 | ((v & blue) >> bs);
    }
  }
  return p;
}

Picture read(const char* path) {
  const int fd = open(path, O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) die(std::string("cannot read ") + path);
  Bytes d;
  void* map = MAP_FAILED;
  if (st.st_size > 0) {
    map = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) die(std::string("cannot read ") + path);
    d = {static_cast<const unsigned char*>(map), std::size_t(st.st_size)};
  }
  close(fd);
  Picture p;
  if (d.size() >= 8 && d[0] == 0x89 && d[1] == 'P')
    p = readPng(path, d);
  else if (d.size() >= 2 && d[0] == 'P' && d[1] == '6')
    p = readPpm(path, d);
  else
    p = readXwd(d);
  if (map != MAP_FAILED) munmap(map, d.size());
  return p;
}

}  // namespace

int same(int argc, char** argv) {
  const Picture shot = read(argv[2]);
  const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]);
  const Picture want = read(argv[5]);
  const int n = argc > 6 ? std::max(1, std::atoi(argv[6])) : 1;
  long differ = 0;
  int firstX = 0, firstY = 0;
  // The picture's column of each column compared: no division per pixel (8K is 33 million).
  std::vector<std::size_t> column(std::size_t(want.width) * std::size_t(n));
  for (std::size_t x = 0; x < column.size(); ++x)
    column[x] = x / std::size_t(n);
  for (int y = 0; y < want.height * n; ++y) {
    const int sy = y0 + y;
    const bool rowInside = sy >= 0 && sy < shot.height;
    const std::uint32_t* wantRow = want.rgb.data() + std::size_t(y / n) * std::size_t(want.width);
    const std::uint32_t* shotRow =
        rowInside ? shot.rgb.data() + std::size_t(sy) * std::size_t(shot.width) : nullptr;
    for (int x = 0; x < want.width * n; ++x) {
      const int sx = x0 + x;
      if (rowInside && sx >= 0 && sx < shot.width && shotRow[sx] == wantRow[column[std::size_t(x)]])
        continue;
      if (differ++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  std::printf("%ld of %ld pixels differ", differ, long(want.width) * want.height * n * n);
  if (differ) std::printf(", the first at (%d, %d) of the picture", firstX, firstY);
  std::printf("\n");
  return differ ? 1 : 0;
}

int blocks(char** argv) {
  const Picture p = read(argv[2]);
  const int n = std::max(1, std::atoi(argv[3]));
  long broken = 0;
  int firstX = -1, firstY = -1;
  std::vector<std::uint32_t> colours;
  std::uint32_t last = p.rgb.empty() ? 0 : p.rgb[0];  // runs of one colour are common
  if (!p.rgb.empty()) colours.push_back(last);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t v = p.rgb[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
      if (v != last && std::find(colours.begin(), colours.end(), v) == colours.end())
        colours.push_back(v);
      last = v;
      const int bx = x / n * n, by = y / n * n;
      if (v == p.rgb[std::size_t(by) * std::size_t(p.width) + std::size_t(bx)]) continue;
      if (broken++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  std::printf("size %dx%d blocks %d broken-pixels %ld colours %zu", p.width, p.height, n, broken,
              colours.size());
  if (broken) std::printf(" first-broken %d,%d", firstX, firstY);
  std::printf("\n");
  return broken ? 1 : 0;
}

int main(int argc, char** argv) {
  if ((argc == 6 || argc == 7) && std::string(argv[1]) == "--same") return same(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--blocks") return blocks(argv);
  if (argc != 4 && argc != 8) die("usage: wlpixels FILE BACKGROUND(RRGGBB) GRID [X Y W H]");
  const Picture p = read(argv[1]);
  const std::uint32_t background = std::uint32_t(std::strtoul(argv[2], nullptr, 16));
  const int grid = std::max(1, std::atoi(argv[3]));
  int x0 = 0, y0 = 0, w = p.width, h = p.height;
  if (argc == 8) {
    x0 = std::atoi(argv[4]);
    y0 = std::atoi(argv[5]);
    w = std::atoi(argv[6]);
    h = std::atoi(argv[7]);
  }
  if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > p.width || y0 + h > p.height)
    die("rectangle outside the " + std::to_string(p.width) + "x" + std::to_string(p.height) +
        " picture");
  long backgroundCount = 0, lit = 0;
  std::vector<char> cellLit(std::size_t(grid) * std::size_t(grid), 0);
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const std::uint32_t v = p.rgb[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
      if (v == background) ++backgroundCount;
      if (v != 0) {
        ++lit;
        cellLit[std::size_t((y - y0) * grid / h) * std::size_t(grid) +
                std::size_t((x - x0) * grid / w)] = 1;
      }
    }
  }
  long empty = 0;
  for (char c : cellLit)
    empty += !c;
  std::printf("size %dx%d pixels %ld background %ld lit %ld empty-cells %ld of %d\n", p.width,
              p.height, long(w) * h, backgroundCount, lit, empty, grid * grid);
}
