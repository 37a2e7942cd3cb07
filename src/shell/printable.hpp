// Text as a one-line message shows it, whatever a user or the environment put into it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stereo {

// Control characters written as \n, \t or \xNN, and cut after `limit` bytes with "..." so that a
// huge argument does not become a huge message.
std::string printable(std::string_view text, std::size_t limit = std::string_view::npos);

// An argument echoed in a refusal: in single quotes, printable, at most 80 bytes of it.
std::string quoted(std::string_view text);

}  // namespace stereo
