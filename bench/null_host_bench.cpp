// The do-nothing host behind the yield figure: kept out of the benchmark's own file.
#include "null_host.hpp"

namespace bench {
namespace {

class NullHost final : public stereo::Host {
 public:
  void yieldEvents() override { ++yields; }
  void rearmTimer(int) override {}
  std::uint32_t randomSeed() override { return 7; }
  long yields = 0;
};

NullHost host;

}  // namespace

stereo::Host& nullHost() {
  return host;
}
long nullHostYields() {
  return host.yields;
}

}  // namespace bench
