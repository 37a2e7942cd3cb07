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
  const std::string& error() const { return error_; }

  // Fills `colours` with the width colour values (red + 256 * green + 65536 * blue) of row y.
  using RowSource = std::function<void(int y, std::uint32_t* colours)>;

  // Encodes width x height colour values as RGB, asking for one row at a time, and renames the
  // file into place. Returns false with error() set on failure.
  bool commit(int width, int height, const RowSource& rows);
  // The same for colour values that lie row by row in memory.
  bool commit(const std::uint32_t* pixels, int width, int height);

  // From now on SIGINT, SIGTERM and SIGHUP remove every temporary file still open before they
  // end the program as they would have.
  static void removeTemporariesOnSignals();

 private:
  std::string path_, temp_, error_;
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler finds temp_, or -1
};

}  // namespace stereo
