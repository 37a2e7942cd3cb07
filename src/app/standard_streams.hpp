// Standard input, output and error as the three programs use them: never left closed, and what
// goes to standard output checked.
#pragma once

#include <string_view>

namespace stereo {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed (idle launchers start programs
// so), so that no file or connection opened later takes their place: an X connection as standard
// error would get the X library's messages written into it. Called first thing in main(). Without
// /dev/null the program ends with `failureStatus`.
void openMissingStandardStreams(const char* program, int failureStatus);

// Writes `text` to standard output. Returns 0, or 1 after a line on standard error when it could
// not be written (a full disk).
int printToStandardOutput(const char* program, std::string_view text);

}  // namespace stereo
