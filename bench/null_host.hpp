// A host that does nothing, defined in its own file so that calls to it stay virtual.
#pragma once

#include "engine/host.hpp"

namespace bench {

stereo::Host& nullHost();
long nullHostYields();

}  // namespace bench
