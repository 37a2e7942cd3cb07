// What ran out, and which of the user's limits made it run out.
#include "shell/resource_limits.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <new>
#include <system_error>

namespace stereo {

namespace {

// "ulimit -FLAG N" where the soft limit is set, in the units ulimit shows it in.
void addLimit(std::string& out, int resource, const char* flag, rlim_t unit) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  if (!out.empty()) out += ", ";
  out += std::string("ulimit ") + flag + " " + std::to_string(limit.rlim_cur / unit);
}

}  // namespace

std::string limitsBehind(int error) {
  std::string out;
  if (error == EMFILE) addLimit(out, RLIMIT_NOFILE, "-n", 1);
  if (error == ENOMEM || error == EAGAIN) {
    addLimit(out, RLIMIT_AS, "-v", 1024);
    addLimit(out, RLIMIT_DATA, "-d", 1024);
  }
  if (error == EAGAIN) addLimit(out, RLIMIT_NPROC, "-u", 1);
  return out;
}

std::string whatRanOut(const std::exception& e) {
  std::string text = e.what();
  int error = 0;
  if (dynamic_cast<const std::bad_alloc*>(&e)) {
    text = "out of memory";
    error = ENOMEM;
  } else if (const auto* s = dynamic_cast<const std::system_error*>(&e)) {
    if (s->code().category() == std::generic_category() ||
        s->code().category() == std::system_category()) {
      error = s->code().value();
    }
  }
  const std::string limits = error ? limitsBehind(error) : "";
  return limits.empty() ? text : text + " (limit: " + limits + ")";
}

}  // namespace stereo
