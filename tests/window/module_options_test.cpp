// Which window the module draws into, from its arguments and XSCREENSAVER_WINDOW.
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
  }
}

TEST(ModuleOptions, RefusesWhatIsNotAWindowId) {
  for (const char* text : {"", "0", "0x", "0x0", "-1", "+5", "12ab", "0x12g", "4294967296",
                           "0x100000000", " 5", "5 "}) {
    std::uint32_t id = 7;
    EXPECT_FALSE(parseWindowId(text, id)) << "'" << text << "'";
    EXPECT_EQ(id, 7u);
  }
  ModuleOptions o;
  EXPECT_NE(parseModuleOptions({"--window-id"}, nullptr, o), "");
  EXPECT_NE(parseModuleOptions({"--window-id", "x"}, nullptr, o), "");
  EXPECT_NE(parseModuleOptions({"--window"}, nullptr, o), "");
  // A bad environment is refused even with --root, since it would be taken over --root.
  EXPECT_NE(parseModuleOptions({"--root"}, "screen", o), "");
}

TEST(ModuleOptions, HelpWinsOverEverythingElse) {
  ModuleOptions o;
  EXPECT_EQ(parseModuleOptions({"--bogus", "--help"}, "junk", o), "");
  EXPECT_TRUE(o.help);
}

}  // namespace
}  // namespace stereo
