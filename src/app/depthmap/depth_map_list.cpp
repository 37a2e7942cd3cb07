// The depth maps a saver shows in turn.
#include "app/depthmap/depth_map_list.hpp"

#include <utility>

#include "app/depthmap/depth_map_file.hpp"

namespace stereo {

DepthMapList::DepthMapList(const std::string& path, Report report) : report_(std::move(report)) {
  std::vector<std::string> named;
  if (const std::string refusal = listDepthMaps(path, named); !refusal.empty()) {
    report_(refusal);
    return;
  }
  for (std::string& file : named) {
    if (const std::string refusal = checkDepthMapHeader(file); !refusal.empty()) {
      report_(refusal);
      continue;
    }
    files_.push_back(std::move(file));
  }
}

std::size_t DepthMapList::size() const {
  const std::lock_guard lock(mutex_);
  return files_.size();
}

std::shared_ptr<const GreyImage> DepthMapList::mapForTick(long tick) {
  // Held while a file is read, so that a second picture waiting for the same map finds it here.
  const std::lock_guard lock(mutex_);
  while (!files_.empty()) {
    const std::size_t k = std::size_t(tick % long(files_.size()));
    if (cached_ && cachedFile_ == files_[k]) return cached_;
    auto map = std::make_shared<GreyImage>();
    if (const std::string refusal = readDepthMap(files_[k], *map); !refusal.empty()) {
      report_(refusal);
      files_.erase(files_.begin() + std::ptrdiff_t(k));
      continue;
    }
    cachedFile_ = files_[k];
    cached_ = std::move(map);
    return cached_;
  }
  // None left: the scenes from now on.
  cached_.reset();
  return nullptr;
}

}  // namespace stereo
