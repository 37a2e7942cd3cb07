// The depth maps a saver shows in turn, read from their files when their tick comes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/depth_maps.hpp"

namespace stereo {

class DepthMapList final : public DepthMapSource {
 public:
  // Each refusal (one line, no newline) goes to `report`, from whichever thread reads the map.
  using Report = std::function<void(const std::string&)>;

  // The maps PATH names (a PNG, or the PNGs of a folder in name order). Those that are missing,
  // not PNG files or too large are reported now and left out; the others are read when their
  // tick comes, and one that cannot be read then is reported and left out from then on.
  DepthMapList(const std::string& path, Report report);

  std::size_t size() const;
  std::shared_ptr<const GreyImage> mapForTick(long tick) override;

 private:
  Report report_;
  mutable std::mutex mutex_;
  std::vector<std::string> files_;
  // The map read last: pictures on several monitors ask for the same one at nearly the same time.
  std::string cachedFile_;
  std::shared_ptr<const GreyImage> cached_;
};

}  // namespace stereo
