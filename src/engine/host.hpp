// What a front end supplies to the engine: yielding, the timer and the random seed.
#pragma once

#include <cstdint>

namespace stereo {

class Host {
 public:
  virtual ~Host() = default;

  // Runs pending window events (input, painting, timer expiries) and returns; may end the
  // program. Called after nearly every dot, so it must be cheap when there is nothing to do.
  virtual void yieldEvents() = 0;

  // Re-arms the tick timer: the next tick falls due this many milliseconds from now.
  virtual void rearmTimer(int milliseconds) = 0;

  // The seed that reseedRandom gives the generator at the start of a tick.
  virtual std::uint32_t randomSeed() = 0;
};

}  // namespace stereo
