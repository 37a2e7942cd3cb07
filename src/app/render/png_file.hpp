// Writes a surface's pixels to a PNG file without ever leaving a half-written file behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace stereo {

// A PNG being written: the data goes to a temporary file beside the target, which takes the
// target's name only once it is complete.
class PngFile {
 public:
  // Opens the temporary file; on failure error() says why and nothing exists on disk.
  explicit PngFile(std::string path);
  ~PngFile();  // removes the temporary file unless commit succeeded
  PngFile(const PngFile&) = delete;
  PngFile& operator=(const PngFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The rows are written unfiltered unless this is called. libpng's trial of every filter on
  // every row took about 40 % of writing a 3840x2160 picture of dots, which come out within a
  // few per cent of the same size without; the smooth greys of a depth picture come out up to a
  // quarter smaller filtered.
  void filterRows() { filtered_ = true; }
  const std::string& error() const { return error_; }

  // Fills `colours` with the width colour values (red + 256 * green + 65536 * blue) of row y.
  using RowSource = std::function<void(int y, std::uint32_t* colours)>;

  // Encodes width x height colour values as RGB, asking for one row at a time, and renames the
  // file into place. Returns false with error() set on failure.
  bool commit(int width, int height, const RowSource& rows);
  // The same for colour values that lie row by row in memory.
  bool commit(const std::uint32_t* pixels, int width, int height);

  // From now on every signal that would end the program (SIGINT, SIGTERM, SIGHUP, SIGUSR1,
  // SIGALRM, SIGXCPU, SIGABRT and the others, but the faults) removes every temporary file still
  // open before it ends the program as it would have; one ignored when the program started stays
  // ignored. SIGXFSZ is ignored instead, so that a picture over the file size limit is a write
  // that fails, reported and cleaned up as a full disk is.
  static void removeTemporariesOnSignals();

 private:
  std::string path_, temp_, error_;
  int fd_ = -1;
  int slot_ = -1;
  bool filtered_ = false;  // where the signal handler finds temp_, or -1
};

}  // namespace stereo
