// The module's command line: which window it draws into, from its arguments and
// XSCREENSAVER_WINDOW, its layout and geometry, the options hosts pass by convention, its other
// options in either form, and the exact one-line refusals.
#include <gtest/gtest.h>

#include "app/module_options.hpp"

namespace stereo {
namespace {

// Runs the option parsers over tables of inputs and expected results. parseModuleOptions takes the
// arguments and the environment's window text, fills a ModuleOptions and returns a refusal, empty
// on success; parseWindowId and parseGeometry return a bool and fill their output. The loops make
// a fresh output object for each row, so nothing carries over from one row to the next. In a
// TargetCase a null env stands for an unset variable, id matters only for a foreign target, and a
// row that leaves out scenes expects an empty list.
struct TargetCase {
  std::vector<std::string> args;
  const char* env;
  ModuleTarget target;
  std::uint32_t id;
  bool fps;
  std::vector<int> scenes = {};
};

// The rows fix an order of precedence. An explicit window id beats the environment: --root
// --window-id 0x2a with "99" set gives 42. Without one, a final --window gives trial and ignores
// the environment, even when that holds "screen". With --root last, or neither option, a window id
// in the environment gives foreign; otherwise the result is root or trial. An empty variable
// counts as unset.
TEST(ModuleOptions, WindowIdWinsThenTheLastOfRootAndWindowThenTheEnvironment) {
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
      // As the settings dialog passes what was typed there.
      {{"--scene", " 3, 15 ,\t7"}, nullptr, ModuleTarget::trial, 0, false, {3, 15, 7}},
      // A window of its own when asked for, over the host's; the last of --root and --window.
      {{"--window"}, nullptr, ModuleTarget::trial, 0, false},
      {{"-window"}, "0x400007", ModuleTarget::trial, 0, false},
      {{"--window"}, "screen", ModuleTarget::trial, 0, false},
      {{"--root", "--window"}, "0x400007", ModuleTarget::trial, 0, false},
      {{"--window", "--root"}, "0x400007", ModuleTarget::foreign, 0x400007, false},
      {{"--window", "-root"}, nullptr, ModuleTarget::root, 0, false},
      {{"--window", "--window-id", "5"}, "0x400007", ModuleTarget::foreign, 5, false},
      // What hosts and users pass by convention changes nothing of it.
      {{"-root", "-delay", "20000", "-install", "-visual", "default"},
       "0x400007",
       ModuleTarget::foreign,
       0x400007,
       false},
      {{"-window", "-delay=0", "-visual=TrueColor", "-geometry", "320x200"},
       nullptr,
       ModuleTarget::trial,
       0,
       false},
  };
  for (const TargetCase& c : cases) {
    ModuleOptions o;
    const std::string refusal = parseModuleOptions(c.args, c.env, o);
    // A null env cannot be appended to a string, so "-" stands for it in the failure message.
    const std::string where = ::testing::PrintToString(c.args) + " env " + (c.env ? c.env : "-");
    EXPECT_EQ(refusal, "") << where;
    EXPECT_EQ(o.target, c.target) << where;
    // For root and trial the id in the table is only a filler, so windowId is left unchecked
    // there.
    if (c.target == ModuleTarget::foreign) {
      EXPECT_EQ(o.windowId, c.id) << where;
    }
    EXPECT_EQ(o.fps, c.fps) << where;
    // Order counts, and a repeated option replaces the list instead of adding to it: -scene 2
    // --scene=3,4 gives {3, 4}.
    EXPECT_EQ(o.scenes, c.scenes) << where;
  }
}

TEST(ModuleOptions, RefusesWhatIsNotAWindowId) {
  // Signs, spaces and trailing characters are refused, though strtoul alone would let them
  // through. 4294967296 and 0x100000000 are both 2^32, one more than the largest id, 0xFFFFFFFF,
  // which the test above accepts.
  for (const char* text : {"", "0", "0x", "0x0", "-1", "+5", "12ab", "0x12g", "4294967296",
                           "0x100000000", " 5", "5 "}) {
    // The 7 is a marker: a refused text must leave the caller's id as it was.
    std::uint32_t id = 7;
    EXPECT_FALSE(parseWindowId(text, id)) << "'" << text << "'";
    EXPECT_EQ(id, 7u);
  }
}

// Both ends of each range are accepted: 10 and 1000 for the period, 20 and 1000 for the dpi. Zero
// lies outside the range but is allowed as well, and a later 0 undoes an earlier 60.
TEST(ModuleOptions, PeriodAndDpiAreZeroOrWithinTheirBounds) {
  struct LayoutCase {
    std::vector<std::string> args;
    double periodMm, dpi;
    // Zero is both the untouched default and what "auto" gives, so --pixel-scale=2 followed by
    // auto ends at 0.
    int pixelScale = 0;
    std::uint32_t seed = 0;
  };
  const LayoutCase cases[] = {
      {{}, 0, 0},
      {{"--period-mm", "60"}, 60, 0},
      {{"-period-mm=45.5", "-dpi", "96"}, 45.5, 96},
      {{"--period-mm", "10", "--dpi=20"}, 10, 20},
      {{"--period-mm", "1000", "--dpi", "1000"}, 1000, 1000},
      {{"--period-mm", "60", "--period-mm", "0", "--dpi", "0.0"}, 0, 0},
      {{"--dpi", "108.79"}, 0, 108.79},
      {{"-pixel-scale", "3", "-seed", "12"}, 0, 0, 3, 12},
      {{"--pixel-scale=2", "--pixel-scale", "auto"}, 0, 0, 0},
  };
  for (const LayoutCase& c : cases) {
    ModuleOptions o;
    EXPECT_EQ(parseModuleOptions(c.args, nullptr, o), "") << ::testing::PrintToString(c.args);
    // An exact comparison of doubles works because the parser must reach the same double as the
    // compiler does for the same decimal, 108.79 for instance.
    EXPECT_EQ(o.layout.periodMm, c.periodMm) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.layout.dpi, c.dpi) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.layout.pixelScale, c.pixelScale) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.seed, c.seed) << ::testing::PrintToString(c.args);
  }
  ModuleOptions o;
  EXPECT_EQ(parseModuleOptions({"--pixel-scale", "x"}, nullptr, o),
            "pixel scale 'x' is not auto or 1 to 16");
}

// A sign in an offset chooses the edge, and the number is stored without it: "-5+6" gives x = 5
// measured from the right and y = 6 from the top. The edge needs its own flag because -0 and +0
// are the same integer, yet "-0-0" means the bottom right corner. A text with offsets alone leaves
// both sizes at 0.
TEST(ModuleOptions, GeometryAsX11WritesIt) {
  struct GeometryCase {
    const char* text;
    int width, height;
    bool position;
    int x, y;
    bool fromRight, fromBottom;
  };
  const GeometryCase cases[] = {
      {"640x480", 640, 480, false, 0, 0, false, false},
      {"640X480+10+20", 640, 480, true, 10, 20, false, false},
      {"=300x200-0-0", 300, 200, true, 0, 0, true, true},
      {"1x1+0-7", 1, 1, true, 0, 7, false, true},
      {"32767x32767-32767+32767", 32767, 32767, true, 32767, 32767, true, false},
      {"+5+6", 0, 0, true, 5, 6, false, false},
      {"-5+6", 0, 0, true, 5, 6, true, false},
  };
  for (const GeometryCase& c : cases) {
    WindowGeometry g;
    // A failed parse ends the test here, since the fields checked below would say nothing.
    ASSERT_TRUE(parseGeometry(c.text, g)) << c.text;
    EXPECT_EQ(g.width, c.width) << c.text;
    EXPECT_EQ(g.height, c.height) << c.text;
    EXPECT_EQ(g.hasPosition, c.position) << c.text;
    EXPECT_EQ(g.x, c.x) << c.text;
    EXPECT_EQ(g.y, c.y) << c.text;
    EXPECT_EQ(g.xFromRight, c.fromRight) << c.text;
    EXPECT_EQ(g.yFromBottom, c.fromBottom) << c.text;
  }
  // Near misses: a size without its other half, one offset without the second, a zero size, a
  // doubled sign, text left over at either end, and 32768, one past the limit for sizes and
  // offsets alike.
  for (const char* text : {"",
                           "=",
                           "640",
                           "640x",
                           "x480",
                           "0x480",
                           "640x0",
                           "640*480",
                           "640x480+10",
                           "640x480+10+",
                           "640x480++1+2",
                           "640x480+a+b",
                           "640x480+1+2+3",
                           "640x480 ",
                           " 640x480",
                           "-5x5",
                           "+-1+2",
                           "32768x10",
                           "10x10+32768+0",
                           "640x480+1+2x",
                           "0x10x10"}) {
    WindowGeometry g;
    // As with the window id, the marker shows that a refused text does not overwrite the width.
    g.width = 7;
    EXPECT_FALSE(parseGeometry(text, g)) << "'" << text << "'";
    EXPECT_EQ(g.width, 7) << "'" << text << "'";
  }
  ModuleOptions o;
  // The value after "=" may itself begin with a minus sign. The first geometry's 320 must not
  // survive into the second, which names no size, so the width checked below is 0.
  ASSERT_EQ(parseModuleOptions({"-geometry", "320x200", "--geometry=-10+20"}, nullptr, o), "");
  EXPECT_EQ(o.geometry.width, 0);  // the last one counts, whole
  EXPECT_TRUE(o.geometry.hasPosition && o.geometry.xFromRight && !o.geometry.yFromBottom);
  EXPECT_EQ(o.geometry.x, 10);
  EXPECT_EQ(o.geometry.y, 20);
}

TEST(ModuleOptions, RefusalsAreOneExactLine) {
  struct RefusalCase {
    std::vector<std::string> args;
    const char* env;
    // The whole text is compared, so any change of wording in the parser has to be made here too.
    const char* refusal;
  };
  // Messages quote the option as it was typed, with one dash or two. List entries are trimmed
  // before they are quoted, so "3, ,4" reports ''; a space inside an entry stays, as in '1 5'. The
  // period is not trimmed, so ' 60' is refused with its space shown. In the last row a control
  // byte such as 0x1b comes out as the four characters \x1b, which keeps the message on one line
  // and stops a terminal from acting on it.
  const RefusalCase cases[] = {
      {{"--bogus"}, nullptr, "unknown option '--bogus' (see --help)"},
      {{"--windows"}, nullptr, "unknown option '--windows' (see --help)"},
      {{"root"}, nullptr, "unexpected argument 'root' (see --help)"},
      {{"--window-id"}, nullptr, "option '--window-id' needs a window id (see --help)"},
      {{"-window-id"}, nullptr, "option '-window-id' needs a window id (see --help)"},
      {{"--root=1"}, nullptr, "option '--root' takes no value (see --help)"},
      {{"--window-id", "x"},
       nullptr,
       "window id 'x' is not a decimal or 0x-hexadecimal number above 0"},
      {{"-window-id=0"},
       nullptr,
       "window id '0' is not a decimal or 0x-hexadecimal number above 0"},
      {{"--scene", "0"}, nullptr, "scene '0' is not a number from 1 to 54"},
      {{"-scene="}, nullptr, "scene '' is not a number from 1 to 54"},
      {{"-scene=1 5"}, nullptr, "scene '1 5' is not a number from 1 to 54"},
      {{"-scene=3, ,4"}, nullptr, "scene '' is not a number from 1 to 54"},
      {{"--period-mm", "5"}, nullptr, "period (mm) '5' is not 0 (off) or 10 to 1000"},
      {{"--period-mm", "1000.5"}, nullptr, "period (mm) '1000.5' is not 0 (off) or 10 to 1000"},
      {{"--period-mm", "-60"}, nullptr, "period (mm) '-60' is not 0 (off) or 10 to 1000"},
      {{"--period-mm=1e2"}, nullptr, "period (mm) '1e2' is not 0 (off) or 10 to 1000"},
      {{"--period-mm", " 60"}, nullptr, "period (mm) ' 60' is not 0 (off) or 10 to 1000"},
      {{"--period-mm", "."}, nullptr, "period (mm) '.' is not 0 (off) or 10 to 1000"},
      {{"--dpi", "19.9"}, nullptr, "dpi '19.9' is not 0 (the monitors' own) or 20 to 1000"},
      {{"-dpi=nan"}, nullptr, "dpi 'nan' is not 0 (the monitors' own) or 20 to 1000"},
      {{"--dpi"}, nullptr, "option '--dpi' needs a number of dots per inch (see --help)"},
      {{"--geometry", "640"},
       nullptr,
       "geometry '640' is not WxH, WxH+X+Y or +X+Y (sizes 1 to 32767, offsets up to 32767)"},
      {{"--delay", "fast"}, nullptr, "delay 'fast' is not a whole number of microseconds"},
      {{"-delay=-1"}, nullptr, "delay '-1' is not a whole number of microseconds"},
      {{"-delay", "10000000000"},
       nullptr,
       "delay '10000000000' is not a whole number of microseconds"},
      {{"-visual"}, nullptr, "option '-visual' needs a visual (see --help)"},
      // One dash names an option too; a value that starts with one ("-60" above) is still taken.
      {{"-scene", "-root"}, nullptr, "option '-scene' needs a list of scene numbers (see --help)"},
      {{"-install=1"}, nullptr, "option '-install' takes no value (see --help)"},
      {{"--window=1"}, nullptr, "option '--window' takes no value (see --help)"},
      // A bad environment is refused even with --root, since it would be taken over --root;
      // what it holds is shown, control characters escaped.
      {{"--root"}, "screen", "XSCREENSAVER_WINDOW='screen' is not a window id"},
      {{"--window", "--root"}, "screen", "XSCREENSAVER_WINDOW='screen' is not a window id"},
      {{}, "\x1b]0;owned\x07", "XSCREENSAVER_WINDOW='\\x1b]0;owned\\x07' is not a window id"},
  };
  for (const RefusalCase& c : cases) {
    ModuleOptions o;
    EXPECT_EQ(parseModuleOptions(c.args, c.env, o), c.refusal) << ::testing::PrintToString(c.args);
  }
}

// The help or version word comes last, after an argument that would be refused by itself and
// beside a bad environment. The parser therefore cannot return at the first error it meets; it has
// to find these words before it reports anything.
TEST(ModuleOptions, HelpAndVersionWinOverEverythingElse) {
  for (const char* word : {"--help", "-help", "-h"}) {
    ModuleOptions o;
    EXPECT_EQ(parseModuleOptions({"--bogus", word}, "junk", o), "") << word;
    EXPECT_TRUE(o.help) << word;
  }
  for (const char* word : {"--version", "-version"}) {
    ModuleOptions o;
    // Here the fault is a bad value and not an unknown option: 'x' alone would be refused as a
    // window id.
    EXPECT_EQ(parseModuleOptions({"--window-id", "x", word}, "junk", o), "") << word;
    EXPECT_TRUE(o.version) << word;
  }
}

}  // namespace
}  // namespace stereo
