// PNG output through libpng, written to a temporary file and renamed into place.
#include "app/render/png_file.hpp"

#include <png.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace stereo {

namespace {

// The temporary files in existence, where a signal handler can reach them without allocating.
constexpr int kSlots = 4;
char temps[kSlots][4096];
volatile std::sig_atomic_t used[kSlots];

int takeSlot(const std::string& name) {
  if (name.size() >= sizeof temps[0]) return -1;
  for (int k = 0; k < kSlots; ++k) {
    if (used[k]) continue;
    std::memcpy(temps[k], name.c_str(), name.size() + 1);
    used[k] = 1;
    return k;
  }
  return -1;
}

void freeSlot(int& slot) {
  if (slot >= 0) used[slot] = 0;
  slot = -1;
}

// libpng writes through these and reports its failures here, not as a line of its own on
// stderr: the caller reports the reason once, in the system's words.
struct PngOutput {
  FILE* file;
  int error = 0;  // errno of the write that failed
};

void writeData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, out->file) != length) {
    out->error = errno;
    png_error(png, "write failed");
  }
}

void flushData(png_structp png) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (std::fflush(out->file) != 0) {
    out->error = errno;
    png_error(png, "flush failed");
  }
}

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The picture through libpng; false when libpng gave up and jumped back here. Only this function
// calls setjmp, so that no object with a destructor lives across it, and none of its locals
// changes after it (they would be clobbered by the jump).
bool encodeRows(png_structp png, png_infop info, PngOutput* output, int width, int height,
                bool filtered, const PngFile::RowSource& rows, std::uint32_t* colours,
                png_byte* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, output, writeData, flushData);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!filtered) png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    rows(y, colours);
    for (int x = 0; x < width; ++x) {
      row[std::size_t(x) * 3 + 0] = png_byte(colours[x] & 0xff);
      row[std::size_t(x) * 3 + 1] = png_byte((colours[x] >> 8) & 0xff);
      row[std::size_t(x) * 3 + 2] = png_byte((colours[x] >> 16) & 0xff);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

void onSignal(int signal) {
  for (int k = 0; k < kSlots; ++k)
    if (used[k]) unlink(temps[k]);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A signal ignored by whoever started the program (nohup, a shell's background job) stays so.
void removeTemporariesOn(int signal) {
  struct sigaction was {};
  if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
  std::signal(signal, onSignal);
}

}  // namespace

void PngFile::removeTemporariesOnSignals() {
  // The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) keep the handlers of the
  // sanitizers and debuggers; SIGABRT is here, so that a std::terminate leaves nothing behind
  // either. SIGPIPE is ignored by then (ignoreBrokenPipes).
  for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                      SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGABRT})
    removeTemporariesOn(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    removeTemporariesOn(s);
  std::signal(SIGXFSZ, SIG_IGN);
}

PngFile::PngFile(std::string path) : path_(std::move(path)) {
  temp_ = path_ + ".partXXXXXX";
  std::vector<char> name(temp_.begin(), temp_.end());
  name.push_back('\0');
  // No signal between making the file and putting it where the handler finds it: one that came
  // in between left the file behind.
  sigset_t all, was;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &was);
  fd_ = mkstemp(name.data());
  const int made = errno;
  if (fd_ >= 0) slot_ = takeSlot(name.data());
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  if (fd_ < 0) {
    error_ = "cannot write " + path_ + ": " + std::strerror(made);
    temp_.clear();
    return;
  }
  temp_ = name.data();
  // mkstemp makes the file private; give the picture the permissions any new file would get.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
}

PngFile::~PngFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
  freeSlot(slot_);
}

bool PngFile::commit(const std::uint32_t* pixels, int width, int height) {
  return commit(width, height, [=](int y, std::uint32_t* colours) {
    const std::uint32_t* src = pixels + std::size_t(y) * std::size_t(width);
    std::copy(src, src + width, colours);
  });
}

bool PngFile::commit(int width, int height, const RowSource& rows) {
  if (fd_ < 0) return false;
  FILE* out = fdopen(fd_, "wb");
  if (!out) {
    error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  fd_ = -1;  // owned by out from here on

  PngOutput output{out};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<std::uint32_t> colours(static_cast<std::size_t>(width));
  std::vector<png_byte> row(std::size_t(width) * 3);
  const bool written =
      png && info &&
      encodeRows(png, info, &output, width, height, filtered_, rows, colours.data(), row.data());
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  int error = output.error;
  if (written && (std::fflush(out) != 0 || fsync(fileno(out)) != 0)) error = errno;
  if (std::fclose(out) != 0 && written && error == 0) error = errno;
  if (!written || error != 0) {
    error_ =
        "cannot write " + path_ + ": " + (error ? std::strerror(error) : "PNG encoding failed");
    return false;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  temp_.clear();
  freeSlot(slot_);
  return true;
}

}  // namespace stereo
