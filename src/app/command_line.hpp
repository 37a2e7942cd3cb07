// What the three programs' command lines share: options written --name VALUE or --name=VALUE,
// the list of scenes to draw, and the version.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stereo {

// The version of all three programs, from the build ("1.0.0").
extern const char* const kVersion;

struct KnownOption {
  std::string_view name;  // as the usage writes it: "--scene", "-h"
  // What its value is, as the refusal of a missing one names it ("a list of scene numbers");
  // empty for an option that takes none.
  std::string_view value = {};
  bool wins = false;  // like --help: done alone, whatever else the line holds
};

struct OptionUse {
  const KnownOption* option;
  std::string_view value;  // empty for an option without one
};

// Reads the arguments after the program name. Each is an option of `known`, its value after "="
// or in the next argument; with oneDashToo, "-name" is taken for "--name" too. "--" ends the
// options. A next argument that starts with "--" or names a known option is never taken for a
// value: the option before it is refused as missing its value. Fills `uses` in the order given and
// returns the refusal (one line, no newline), empty when the line is usable. An option that wins,
// anywhere on the line, is then the only use and no refusal is made. `uses` refers into `args`.
std::string readOptions(const std::vector<std::string>& args, std::span<const KnownOption> known,
                        bool oneDashToo, std::vector<OptionUse>& uses);

// A comma-separated list of scene numbers 1..54, in order, into `scenes`; blanks (spaces, tabs)
// beside a number are allowed, "3, 15" as well as "3,15", as a settings dialog passes what was
// typed. Returns the refusal, empty when usable.
std::string parseSceneList(std::string_view text, std::vector<int>& scenes);

// How the saver and the module lay their pictures out, as the options --period-mm and --dpi give
// it: the widest repeat period in millimetres, 0 (every monitor one picture) or 10..1000; the dots
// per inch of every monitor, 0 (each monitor's own size where it is believable) or 20..1000.
// Return the refusal, empty when usable.
std::string parsePeriodMm(std::string_view text, double& mm);
std::string parseDpi(std::string_view text, double& dpi);
// --pixel-scale: "auto" (0: the desktop's scale, else the monitor's size) or a whole number
// 1..kMaxPixelScale, each picture's pixels shown as N x N blocks.
std::string parsePixelScale(std::string_view text, int& scale);
// --seed: 0 (each tick seeded from the clock) or 1..4294967295, which seeds tick k of picture p
// with S + 1000 p + k - 1, as the renderer seeds tick k from --seed S.
std::string parseSeed(std::string_view text, std::uint32_t& seed);
// The seed STEREOSAVER_SEED gives in the environment, for hosts that pass no options (the same
// as --seed, which wins over it); 0 when unset or not 1..4294967295. STEREOSAVER_TEST_SEED, its
// older name, is read where it is not set.
std::uint32_t environmentSeed();

}  // namespace stereo
