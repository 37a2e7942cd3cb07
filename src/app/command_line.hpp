// What the three programs' command lines share: options written --name VALUE or --name=VALUE,
// the list of scenes to draw, and the version.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stereo {

// The version of all three programs, from the build ("1.0.0").
extern const char* const kVersion;

struct KnownOption {
  std::string_view name;  // as the usage writes it: "--scene", "-h"
  bool takesValue = false;
  bool wins = false;  // like --help: done alone, whatever else the line holds
};

struct OptionUse {
  const KnownOption* option;
  std::string_view value;  // empty for an option without one
};

// Reads the arguments after the program name. Each is an option of `known`, its value after "="
// or in the next argument; with oneDashToo, "-name" is taken for "--name" too. "--" ends the
// options. Fills `uses` in the order given and returns the refusal (one line, no newline), empty
// when the line is usable. An option that wins, anywhere on the line, is then the only use and no
// refusal is made. `uses` refers into `args`.
std::string readOptions(const std::vector<std::string>& args, std::span<const KnownOption> known,
                        bool oneDashToo, std::vector<OptionUse>& uses);

// A comma-separated list of scene numbers 1..54, in order, into `scenes`. Returns the refusal,
// empty when usable.
std::string parseSceneList(std::string_view text, std::vector<int>& scenes);

}  // namespace stereo
