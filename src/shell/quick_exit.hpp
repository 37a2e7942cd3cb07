// Ending the program at once, also with hundreds of MB of pictures in memory.
#pragma once

namespace stereo {

// Ends the process with `status` now, without destructors. Its memory is let go by a helper that
// shares it and ends only after the process has: the kernel takes 10 to 20 ms to free the
// pictures of an 8K screen, and whoever waits for the saver to end need not wait for that.
[[noreturn]] void quickExit(int status);

}  // namespace stereo
