// Where the depth maps a saver shows instead of the scenes come from. The programs read the files;
// the pictures only ask for the map of their next tick.
#pragma once

#include <memory>

#include "engine/depth_picture.hpp"

namespace stereo {

class DepthMapSource {
 public:
  virtual ~DepthMapSource() = default;
  // The map that a picture's tick number `tick` (from 0) draws, or null when none is left (the
  // scenes are drawn then). Called once a tick, from any picture's thread.
  virtual std::shared_ptr<const GreyImage> mapForTick(long tick) = 0;
};

}  // namespace stereo
