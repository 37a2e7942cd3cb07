// Hostile command lines for the renderer's parser. Whatever the arguments, parseRenderOptions
// either refuses them in one non-empty line or hands back options the renderer can run with.
//
// Built two ways: with clang's -fsanitize=fuzzer it is a libFuzzer target (the input's bytes,
// split at each zero byte, are the arguments; tools/fuzz-render-options.sh); otherwise main()
// feeds it command lines put together from the options and a table of hostile values, under the
// sanitizers, for a fixed count and seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/render_options.hpp"
#include "engine/tick.hpp"

namespace {

[[noreturn]] void broken(const std::vector<std::string>& args, const std::string& what) {
  std::fprintf(stderr, "options_fuzz: FAIL: %s for the arguments:", what.c_str());
  for (const std::string& a : args)
    std::fprintf(stderr, " '%s'", a.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

void checkOne(const std::vector<std::string>& args) {
  stereo::RenderOptions o;
  const std::string error = stereo::parseRenderOptions(args, o);
  if (!error.empty()) {
    if (error.find('\n') != std::string::npos || error.find('\r') != std::string::npos)
      broken(args, "a refusal of more than one line");
    return;
  }
  // These print and end; nothing is drawn.
  if (o.help || o.list || o.version) return;
  if (!o.contactSheet.empty()) {
    // A contact sheet is the one output besides its depth sheet.
    if (!o.out.empty() || !o.scenes.empty() || !o.framesDir.empty())
      broken(args, "accepted a contact sheet with --out, --scene or --frames");
    if (o.reveal == o.contactSheet) broken(args, "accepted one file for both sheets");
  } else if (o.out.empty()) {
    broken(args, "accepted without an output file");
  } else if (o.reveal == o.out) {
    broken(args, "accepted one file for the picture and its depth");
  }
  if (o.width < 1 || o.width > 16384 || o.height < 1 || o.height > 16384)
    broken(args, "accepted a size outside 1..16384");
  if (o.ticks < 1 || o.ticks > 100000) broken(args, "accepted ticks outside 1..100000");
  if (o.fps < 1 || o.fps > 240) broken(args, "accepted fps outside 1..240");
  if (!(o.twipsPerPixel > 0) || o.twipsPerPixel > 1440)
    broken(args, "accepted twips per pixel outside (0, 1440]");
  for (const int n : o.scenes)
    if (n < 1 || n > stereo::kSceneCount) broken(args, "accepted a scene outside 1..54");
  if (o.framesDir.empty() && o.fps != 30) broken(args, "accepted --fps without --frames");
}

}  // namespace

#ifdef STEREO_LIBFUZZER

namespace {

std::vector<std::string> splitAtZero(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(char(data[k]));
    }
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkOne(splitAtZero(data, size));
  return 0;
}

#else

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 200000;
  const char* const options[] = {"--scene",
                                 "--seed",
                                 "--size",
                                 "--ticks",
                                 "--twips-per-pixel",
                                 "--out",
                                 "--frames",
                                 "--fps",
                                 "--help",
                                 "--list",
                                 "-h",
                                 "--",
                                 "-",
                                 "",
                                 "--scene=1",
                                 "--SIZE",
                                 "--version",
                                 "--reveal",
                                 "--contact-sheet",
                                 "--pixel-scale"};
  const std::vector<std::string> values = {
      "",
      "0",
      "1",
      "54",
      "55",
      "-1",
      "+1",
      "1,",
      ",1",
      ",",
      "1,,2",
      "1-3",
      " 1",
      "1 ",
      "0x1f",
      "1e3",
      "nan",
      "inf",
      "-inf",
      "-0",
      "1e-320",
      "4.9e-324",
      "1e308",
      "1440",
      "1440.0000001",
      "4294967295",
      "4294967296",
      "-4294967296",
      "9223372036854775807",
      "9223372036854775808",
      "99999999999999999999999999999999",
      "100000",
      "100001",
      "240",
      "241",
      "1x1",
      "16384x16384",
      "16385x1",
      "0x0",
      "-1x-1",
      "1x",
      "x1",
      "x",
      "1x1x1",
      "2147483648x2",
      "4294967297x1",
      "1X1",
      "1\xff"
      "x1",
      "/nonexistent/folder/out.png",
      "/",
      ".",
      "out.png",
      "10x10\nx",
      "\n",
      "a\rb",
      "\x1b[2J",
      "1\t",
      std::string(70000, '9'),
  };
  const std::size_t nOptions = sizeof options / sizeof *options;
  const std::size_t nValues = values.size();
  std::mt19937 random(20261222);
  std::vector<std::string> args;
  for (long k = 0; k < count; ++k) {
    args.clear();
    const int n = int(random() % 9);
    for (int a = 0; a < n; ++a) {
      // Mostly option-value pairs, sometimes a lone word, so that every position gets both.
      if (random() % 5 != 0) args.emplace_back(options[random() % nOptions]);
      if (random() % 6 != 0) {
        std::string v = values[random() % nValues];
        // Now and then two values joined, to make lists and sizes of hostile parts.
        if (random() % 8 == 0) v += ",x"[random() % 2] + values[random() % nValues];
        args.push_back(v);
      }
    }
    checkOne(args);
  }
  std::printf("options_fuzz: %ld command lines, each refused in one line or usable\n", count);
  return 0;
}

#endif
