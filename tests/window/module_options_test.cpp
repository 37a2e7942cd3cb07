// The module's command line: which window it draws into, from its arguments and
// XSCREENSAVER_WINDOW, its other options in either form, and the exact one-line refusals.
#include <gtest/gtest.h>

#include "app/module_options.hpp"

namespace stereo {
namespace {

struct TargetCase {
  std::vector<std::string> args;
  const char* env;
  ModuleTarget target;
  std::uint32_t id;
  bool fps;
  std::vector<int> scenes = {};
};

TEST(ModuleOptions, WindowIdWinsOverTheEnvironmentWhichWinsOverRoot) {
  const TargetCase cases[] = {
      {{}, nullptr, ModuleTarget::trial, 0, false},
      {{}, "", ModuleTarget::trial, 0, false},
      {{"--fps"}, nullptr, ModuleTarget::trial, 0, true},
      {{"--root"}, nullptr, ModuleTarget::root, 0, false},
      {{"-root", "-fps"}, nullptr, ModuleTarget::root, 0, true},
      {{}, "4194311", ModuleTarget::foreign, 4194311, false},
      {{"--root"}, "0x400007", ModuleTarget::foreign, 0x400007, false},
      {{"--root", "--window-id", "0x2a"}, "99", ModuleTarget::foreign, 42, false},
      {{"-window-id", "77", "--fps"}, nullptr, ModuleTarget::foreign, 77, true},
      {{"--window-id", "0XFFFFFFFF"}, nullptr, ModuleTarget::foreign, 0xFFFFFFFFu, false},
      {{"--window-id=0x2a"}, nullptr, ModuleTarget::foreign, 42, false},
      {{"-window-id=9", "--"}, nullptr, ModuleTarget::foreign, 9, false},
      {{"--root", "--scene", "43,1"}, nullptr, ModuleTarget::root, 0, false, {43, 1}},
      {{"-scene=54", "-fps"}, nullptr, ModuleTarget::trial, 0, true, {54}},
      {{"-scene", "2", "--scene=3,4"}, nullptr, ModuleTarget::trial, 0, false, {3, 4}},
  };
  for (const TargetCase& c : cases) {
    ModuleOptions o;
    const std::string refusal = parseModuleOptions(c.args, c.env, o);
    const std::string where = ::testing::PrintToString(c.args) + " env " + (c.env ? c.env : "-");
    EXPECT_EQ(refusal, "") << where;
    EXPECT_EQ(o.target, c.target) << where;
    if (c.target == ModuleTarget::foreign) {
      EXPECT_EQ(o.windowId, c.id) << where;
    }
    EXPECT_EQ(o.fps, c.fps) << where;
    EXPECT_EQ(o.scenes, c.scenes) << where;
  }
}

TEST(ModuleOptions, RefusesWhatIsNotAWindowId) {
  for (const char* text : {"", "0", "0x", "0x0", "-1", "+5", "12ab", "0x12g", "4294967296",
                           "0x100000000", " 5", "5 "}) {
    std::uint32_t id = 7;
    EXPECT_FALSE(parseWindowId(text, id)) << "'" << text << "'";
    EXPECT_EQ(id, 7u);
  }
}

TEST(ModuleOptions, RefusalsAreOneExactLine) {
  struct RefusalCase {
    std::vector<std::string> args;
    const char* env;
    const char* refusal;
  };
  const RefusalCase cases[] = {
      {{"--bogus"}, nullptr, "unknown option '--bogus' (see --help)"},
      {{"--window"}, nullptr, "unknown option '--window' (see --help)"},
      {{"root"}, nullptr, "unexpected argument 'root' (see --help)"},
      {{"--window-id"}, nullptr, "option '--window-id' needs a value (see --help)"},
      {{"-window-id"}, nullptr, "option '-window-id' needs a value (see --help)"},
      {{"--root=1"}, nullptr, "option '--root' takes no value (see --help)"},
      {{"--window-id", "x"},
       nullptr,
       "window id 'x' is not a decimal or 0x-hexadecimal number above 0"},
      {{"-window-id=0"},
       nullptr,
       "window id '0' is not a decimal or 0x-hexadecimal number above 0"},
      {{"--scene", "0"}, nullptr, "scene '0' is not a number from 1 to 54"},
      {{"-scene="}, nullptr, "scene '' is not a number from 1 to 54"},
      // A bad environment is refused even with --root, since it would be taken over --root;
      // what it holds is shown, control characters escaped.
      {{"--root"}, "screen", "XSCREENSAVER_WINDOW='screen' is not a window id"},
      {{}, "\x1b]0;owned\x07", "XSCREENSAVER_WINDOW='\\x1b]0;owned\\x07' is not a window id"},
  };
  for (const RefusalCase& c : cases) {
    ModuleOptions o;
    EXPECT_EQ(parseModuleOptions(c.args, c.env, o), c.refusal) << ::testing::PrintToString(c.args);
  }
}

TEST(ModuleOptions, HelpAndVersionWinOverEverythingElse) {
  for (const char* word : {"--help", "-help", "-h"}) {
    ModuleOptions o;
    EXPECT_EQ(parseModuleOptions({"--bogus", word}, "junk", o), "") << word;
    EXPECT_TRUE(o.help) << word;
  }
  for (const char* word : {"--version", "-version"}) {
    ModuleOptions o;
    EXPECT_EQ(parseModuleOptions({"--window-id", "x", word}, "junk", o), "") << word;
    EXPECT_TRUE(o.version) << word;
  }
}

}  // namespace
}  // namespace stereo
