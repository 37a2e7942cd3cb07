// nextRandom / reseedRandom: the saver's one stream of uniform numbers in [0, 1).
#pragma once

#include <cstdint>
#include <random>

namespace stereo {

class Random {
 public:
  void seed(std::uint32_t value) { engine_.seed(value); }

  // The standard 53-bit conversion of two successive outputs: in [0, 1), never 1.
  double nextRandom() {
    const std::uint32_t a = engine_() >> 5;
    const std::uint32_t b = engine_() >> 6;
    return (a * 67108864.0 + b) / 9007199254740992.0;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace stereo
