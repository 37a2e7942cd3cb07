// Options, the scene list and the version, as the three programs read them.
#include "app/command_line.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/tick.hpp"
#include "shell/layout.hpp"
#include "shell/printable.hpp"

namespace stereo {

const char* const kVersion = STEREO_VERSION;

namespace {

// The option `name` (the argument up to any "=") names, or null.
const KnownOption* find(std::string_view name, std::span<const KnownOption> known,
                        bool oneDashToo) {
  for (const KnownOption& option : known) {
    if (name == option.name) return &option;
    // "-root" for "--root", as the X conventions write options.
    if (oneDashToo && name.size() > 1 && name[1] != '-' && option.name.size() > 2 &&
        option.name.substr(0, 2) == "--" && name.substr(1) == option.name.substr(2)) {
      return &option;
    }
  }
  return nullptr;
}

// Whether `arg` is an option rather than a value: "--" and all that starts with it, or a
// known option's name ("-h", the module's "-root").
bool looksLikeOption(std::string_view arg, std::span<const KnownOption> known, bool oneDashToo) {
  return arg.substr(0, 2) == "--" || find(arg.substr(0, arg.find('=')), known, oneDashToo);
}

}  // namespace

std::string readOptions(const std::vector<std::string>& args, std::span<const KnownOption> known,
                        bool oneDashToo, std::vector<OptionUse>& uses) {
  uses.clear();
  std::string refusal;
  constexpr std::size_t kNone = std::size_t(-1);
  std::size_t winner = kNone;  // where in uses the first option that wins is
  bool optionsEnded = false;
  // Read to the end even after a refusal: an option that wins may still follow.
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string_view arg = args[a];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (refusal.empty()) refusal = "unexpected argument " + quoted(arg) + " (see --help)";
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const KnownOption* option = find(name, known, oneDashToo);
    if (!option) {
      if (refusal.empty()) refusal = "unknown option " + quoted(name) + " (see --help)";
      continue;
    }
    OptionUse use{option, {}};
    if (equals != std::string_view::npos) {
      if (option->value.empty()) {
        if (refusal.empty()) refusal = "option " + quoted(name) + " takes no value (see --help)";
        continue;
      }
      use.value = arg.substr(equals + 1);
    } else if (!option->value.empty()) {
      // "--scene --dpi 50" lacks the list: "--dpi" is not it, and "50" then no stray argument.
      if (a + 1 >= args.size() || looksLikeOption(args[a + 1], known, oneDashToo)) {
        if (refusal.empty())
          refusal =
              "option " + quoted(name) + " needs " + std::string(option->value) + " (see --help)";
        continue;
      }
      use.value = args[++a];
    }
    if (option->wins && winner == kNone) winner = uses.size();
    uses.push_back(use);
  }
  if (winner != kNone) {
    const OptionUse alone = uses[winner];
    uses.assign(1, alone);
    return {};
  }
  if (!refusal.empty()) uses.clear();
  return refusal;
}

std::string parseSceneList(std::string_view text, std::vector<int>& scenes) {
  scenes.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    std::string_view item = text.substr(start, comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
      item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
      item.remove_suffix(1);
    int n = 0;
    const char* end = item.data() + item.size();
    const auto [ptr, ec] = std::from_chars(item.data(), end, n);
    if (item.empty() || ec != std::errc() || ptr != end || n < 1 || n > kSceneCount) {
      scenes.clear();
      return "scene " + quoted(item) + " is not a number from 1 to 54";
    }
    scenes.push_back(n);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

namespace {

// A plain decimal number, digits with an optional fraction: no sign, exponent or spaces.
bool parseDecimal(std::string_view text, double& value) {
  std::size_t i = 0, digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i, ++digits;
  }
  if (digits == 0 || i != text.size()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// "0", or a decimal number in [low, high]; the refusal names the quantity and what 0 means.
std::string parseZeroOr(std::string_view text, double low, double high, const char* what,
                        const char* zero, double& value) {
  double v = 0;
  if (!parseDecimal(text, v) || (v != 0 && (v < low || v > high))) {
    char range[96];
    std::snprintf(range, sizeof range, "0 (%s) or %g to %g", zero, low, high);
    return std::string(what) + " " + quoted(text) + " is not " + range;
  }
  value = v;
  return {};
}

}  // namespace

std::uint32_t environmentSeed() {
  const char* text = std::getenv("STEREOSAVER_SEED");
  if (!text || !*text) text = std::getenv("STEREOSAVER_TEST_SEED");
  if (!text || !*text) return 0;
  std::uint32_t seed = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, seed);
  return ec == std::errc() && ptr == end ? seed : 0;
}

std::string parseSeed(std::string_view text, std::uint32_t& seed) {
  std::uint32_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || text[0] == '+' || ec != std::errc() || ptr != end)
    return "seed " + quoted(text) + " is not 0 (from the clock) or 1 to 4294967295";
  seed = v;
  return {};
}

std::string parsePixelScale(std::string_view text, int& scale) {
  if (text == "auto") {
    scale = 0;
    return {};
  }
  int v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || text[0] == '+' || ec != std::errc() || ptr != end || v < 1 ||
      v > kMaxPixelScale) {
    return "pixel scale " + quoted(text) + " is not auto or 1 to " + std::to_string(kMaxPixelScale);
  }
  scale = v;
  return {};
}

std::string parsePeriodMm(std::string_view text, double& mm) {
  return parseZeroOr(text, 10, 1000, "period (mm)", "off", mm);
}

std::string parseDpi(std::string_view text, double& dpi) {
  return parseZeroOr(text, 20, 1000, "dpi", "the monitors' own", dpi);
}

}  // namespace stereo
