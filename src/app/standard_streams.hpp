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

// From now on a write to a pipe that nobody reads fails with EPIPE instead of ending the program
// with SIGPIPE: `--help | true` reports that it cannot write, and a line to a standard error that
// is such a pipe is lost without the exit status it goes with. Called first thing in main().
void ignoreBrokenPipes();

// Writes `text` to standard output. Returns 0, or 1 after a line on standard error when it could
// not be written (a full disk).
int printToStandardOutput(const char* program, std::string_view text);

}  // namespace stereo
