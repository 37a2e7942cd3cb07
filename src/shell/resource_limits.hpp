// The limits a user sets with ulimit, named in the one line a program ends with when one of them
// is what it ran into.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

namespace stereo {

// The limits in force that an error number from the system can come from ("ulimit -n 4" for
// EMFILE; those of -v, -d and -u that are set for ENOMEM and EAGAIN), or "" where none is set.
std::string limitsBehind(int error);

// One line for an exception a program cannot go on after: what ran out and the limit behind it
// ("out of memory (limit: ulimit -v 102400)", "cannot make an eventfd: Too many open files
// (limit: ulimit -n 5)"), else the exception's own words.
std::string whatRanOut(const std::exception& e);

// run() as the rest of a program's main: its status, or 1 after the line "PROGRAM: whatRanOut"
// where it throws (memory, threads or descriptors ran out).
template <typename Run>
int runNamingLimits(const char* program, Run&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, whatRanOut(e).c_str());
    return 1;
  }
}

}  // namespace stereo
