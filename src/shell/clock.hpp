// The clock the windows pace, time and wait with: monotonic nanoseconds.
#pragma once

#include <cstdint>
#include <ctime>

namespace stereo {

inline std::int64_t monotonicNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace stereo
