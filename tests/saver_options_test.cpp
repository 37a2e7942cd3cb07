// The saver's command line: what each line gives, and the exact one-line refusals.
#include <gtest/gtest.h>

#include "app/module_options.hpp"
#include "app/render_options.hpp"
#include "app/saver_options.hpp"

namespace stereo {
namespace {

// One row of the table below. Rows are filled by position, so the field order matters: to reach
// pixelScale 2 and seed 7, a row must first spell out help, version, periodMm and dpi as "false,
// false, 0, 0". A new field belongs at the end, where shorter rows leave it at its default.
struct SaverCase {
  std::vector<std::string> args;
  std::string refusal;  // empty: usable
  // In the order typed, repeats kept: "1,54,1" gives {1, 54, 1}. A later --scene replaces an
  // earlier one, so 5 followed by 2,7 gives {2, 7}.
  std::vector<int> scenes;
  bool help = false, version = false;
  // 0 is both the default and what an explicit 0 gives, so the row with "--period-mm 0 --dpi 0"
  // expects the same as an empty line.
  double periodMm = 0, dpi = 0;
  // 0 is what "auto" gives; a typed 0 is refused, unlike for the period and the dpi.
  int pixelScale = 0;
  std::uint32_t seed = 0;
};

// Runs every row through parseSaverOptions and compares the whole refusal text, so a change of
// wording there has to be made here too.
TEST(SaverOptions, EachLineGivesItsScenesOrItsRefusal) {
  // Control characters come back escaped in a refusal: an escape byte typed in a scene list is
  // expected as the four visible characters \x1b, and a newline as \n, which keeps the message on
  // one line.
  const SaverCase cases[] = {
      {{}, "", {}},
      {{"--"}, "", {}},
      {{"--scene", "3"}, "", {3}},
      {{"--scene=1,54,1"}, "", {1, 54, 1}},
      {{"--scene", "5", "--scene=2,7"}, "", {2, 7}},
      {{"--help"}, "", {}, true},
      {{"-h"}, "", {}, true},
      {{"--version"}, "", {}, false, true},
      // --help and --version win over whatever else the line holds.
      {{"--foo", "--scene", "0", "--help"}, "", {}, true},
      {{"x", "--version", "--help"}, "", {}, false, true},
      {{"--foo"}, "unknown option '--foo' (see --help)", {}},
      {{"--foo=1"}, "unknown option '--foo' (see --help)", {}},
      {{"-scene", "3"}, "unknown option '-scene' (see --help)", {}},
      {{"--Scene=3"}, "unknown option '--Scene' (see --help)", {}},
      {{"--scene"}, "option '--scene' needs a list of scene numbers (see --help)", {}},
      {{"--help=yes"}, "option '--help' takes no value (see --help)", {}},
      {{"3"}, "unexpected argument '3' (see --help)", {}},
      {{"-"}, "unexpected argument '-' (see --help)", {}},
      {{"--", "--scene", "3"}, "unexpected argument '--scene' (see --help)", {}},
      {{"--scene", "0"}, "scene '0' is not a number from 1 to 54", {}},
      {{"--scene=55"}, "scene '55' is not a number from 1 to 54", {}},
      {{"--scene="}, "scene '' is not a number from 1 to 54", {}},
      {{"--scene", "1,,2"}, "scene '' is not a number from 1 to 54", {}},
      {{"--scene", "1, 2"}, "", {1, 2}},
      {{"--scene", "+1"}, "scene '+1' is not a number from 1 to 54", {}},
      {{"--scene", "\x1b[2J"}, "scene '\\x1b[2J' is not a number from 1 to 54", {}},
      {{"--\n"}, "unknown option '--\\n' (see --help)", {}},
      {{"--period-mm", "50"}, "", {}, false, false, 50},
      {{"--period-mm=42.5", "--dpi=110"}, "", {}, false, false, 42.5, 110},
      {{"--period-mm", "0", "--dpi", "0"}, "", {}},
      {{"--period-mm", "9"}, "period (mm) '9' is not 0 (off) or 10 to 1000", {}},
      {{"--period-mm", "1001"}, "period (mm) \'1001\' is not 0 (off) or 10 to 1000", {}},
      {{"--period-mm", "-50"}, "period (mm) \'-50\' is not 0 (off) or 10 to 1000", {}},
      {{"--period-mm", "5e1"}, "period (mm) \'5e1\' is not 0 (off) or 10 to 1000", {}},
      {{"--period-mm="}, "period (mm) \'\' is not 0 (off) or 10 to 1000", {}},
      {{"--dpi", "19"}, "dpi \'19\' is not 0 (the monitors\' own) or 20 to 1000", {}},
      {{"--dpi", "nan"}, "dpi \'nan\' is not 0 (the monitors\' own) or 20 to 1000", {}},
      {{"--pixel-scale", "auto"}, "", {}},
      {{"--pixel-scale=2", "--seed", "7"}, "", {}, false, false, 0, 0, 2, 7},
      {{"--pixel-scale", "16", "--seed=4294967295"}, "", {}, false, false, 0, 0, 16, 4294967295u},
      {{"--pixel-scale", "0"}, "pixel scale '0' is not auto or 1 to 16", {}},
      {{"--pixel-scale", "17"}, "pixel scale '17' is not auto or 1 to 16", {}},
      {{"--pixel-scale", "1.5"}, "pixel scale '1.5' is not auto or 1 to 16", {}},
      {{"--pixel-scale", "+2"}, "pixel scale '+2' is not auto or 1 to 16", {}},
      {{"--pixel-scale="}, "pixel scale '' is not auto or 1 to 16", {}},
      {{"--seed", "4294967296"},
       "seed '4294967296' is not 0 (from the clock) or 1 to 4294967295",
       {}},
      {{"--seed", "-1"}, "seed '-1' is not 0 (from the clock) or 1 to 4294967295", {}},
  };
  for (const SaverCase& c : cases) {
    // Fresh for each row, so that no value set by one command line can satisfy the next.
    SaverOptions o;
    // The rows have no names; the printed arguments tell which one failed.
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(parseSaverOptions(c.args, o), c.refusal) << where;
    // After a refusal the contents of the options are left unchecked.
    if (!c.refusal.empty()) continue;
    EXPECT_EQ(o.scenes, c.scenes) << where;
    // Both flags are compared on every usable row: "x --version --help" must set version and leave
    // help false.
    EXPECT_EQ(o.help, c.help) << where;
    EXPECT_EQ(o.version, c.version) << where;
    // Compared exactly, without a tolerance: 50, 42.5 and 110 all have exact binary forms.
    EXPECT_EQ(o.periodMm, c.periodMm) << where;
    EXPECT_EQ(o.dpi, c.dpi) << where;
    EXPECT_EQ(o.pixelScale, c.pixelScale) << where;
    EXPECT_EQ(o.seed, c.seed) << where;
  }
}

// The saver, the module and the renderer read a scene list, and an option whose value is missing,
// alike: the same forms taken, the same refusals.
TEST(CommandLines, ReadSceneListsAndMissingValuesAlike) {
  // Only what the three parsers share: the refusal and the scene list.
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
    std::vector<int> scenes;
  };
  // Blanks and tabs around an item are dropped before it is judged, so "3,  ,15" is refused for an
  // empty item, while the blank inside "1 5" stays and spoils the number.
  const Case cases[] = {
      {{"--scene", "3,15"}, "", {3, 15}},
      // As a settings dialog passes what was typed, and as the README writes it.
      {{"--scene", "3, 15"}, "", {3, 15}},
      {{"--scene= 3 ,\t15 "}, "", {3, 15}},
      {{"--scene", "3, x"}, "scene 'x' is not a number from 1 to 54", {}},
      {{"--scene", "3,  ,15"}, "scene '' is not a number from 1 to 54", {}},
      {{"--scene", "1 5"}, "scene '1 5' is not a number from 1 to 54", {}},
      {{"--scene", "3,"}, "scene '' is not a number from 1 to 54", {}},
      // The next word is another option: the list is missing, not "--dpi" a bad list and "50" a
      // stray argument.
      {{"--scene", "--dpi", "50"},
       "option '--scene' needs a list of scene numbers (see --help)",
       {}},
      {{"--scene", "--seed=3"}, "option '--scene' needs a list of scene numbers (see --help)", {}},
      {{"--scene", "--"}, "option '--scene' needs a list of scene numbers (see --help)", {}},
      {{"--seed", "--scene", "3"}, "option '--seed' needs a seed (see --help)", {}},
      {{"--pixel-scale", "--scene", "3"},
       "option '--pixel-scale' needs a pixel scale (see --help)",
       {}},
  };
  // The same words go to all three parsers and are held to one expected text.
  for (const Case& c : cases) {
    const std::string where = ::testing::PrintToString(c.args);
    SaverOptions saver;
    EXPECT_EQ(parseSaverOptions(c.args, saver), c.refusal) << "saver " << where;
    ModuleOptions module;
    EXPECT_EQ(parseModuleOptions(c.args, nullptr, module), c.refusal) << "module " << where;
    std::vector<std::string> renderArgs = c.args;
    // The renderer needs an output file before it accepts a line. The pair goes in front so that a
    // row's missing value stays missing and a "--" in the row cannot turn --out into a plain
    // argument.
    renderArgs.insert(renderArgs.begin(), {"--out", "a.png"});
    RenderOptions render;
    EXPECT_EQ(parseRenderOptions(renderArgs, render), c.refusal) << "renderer " << where;
    if (!c.refusal.empty()) continue;
    EXPECT_EQ(saver.scenes, c.scenes) << where;
    EXPECT_EQ(module.scenes, c.scenes) << where;
    EXPECT_EQ(render.scenes, c.scenes) << where;
  }
  // --help still wins when the word after an option is --help.
  SaverOptions saver;
  // Outside the table because only the saver is asked here. The list is missing, as in the
  // "--scene --dpi 50" row, yet no refusal may come back.
  EXPECT_EQ(parseSaverOptions({"--scene", "--help"}, saver), "");
  EXPECT_TRUE(saver.help);
}

}  // namespace
}  // namespace stereo
