// The server saver guard's decisions: when the server's saver is reset and which monitor power
// level is forced when, from what the server reports over a run of the saver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/server_saver.hpp"

namespace stereo {
namespace {

constexpr std::int64_t kS = 1'000'000'000;
constexpr double kNever = -1;  // nextDue() is ServerSaverPlan::kNever
constexpr std::int64_t kStart = 5000 * kS;

// What the server offers and how the user set it, in seconds.
struct Server {
  bool canQuery = true;
  bool suspended = true;
  double saverTimeout = 600;
  bool dpmsCapable = true;
  bool dpmsEnabled = true;
  double dpms[3] = {0, 0, 0};
};

// What the server reports at one moment of the run: its idle time and the monitor's level.
struct Step {
  double at;  // seconds since the start
  double idle;
  int level;
  ServerSaverActions want;
  double next;  // seconds since the start, or kNever
  bool saverOn = false;
};

struct SaverRun {
  const char* what;
  Server server;
  std::vector<Step> steps;  // the first is the start
};

ServerSaverReport report(const Server& s, const Step& step) {
  ServerSaverReport r;
  r.canQuery = s.canQuery;
  r.suspended = s.suspended;
  r.saverTimeout = std::int64_t(s.saverTimeout * kS);
  r.saverOn = s.canQuery && step.saverOn;
  r.idle = s.canQuery ? std::int64_t(step.idle * kS) : 0;
  r.dpmsCapable = s.dpmsCapable;
  r.dpmsEnabled = s.dpmsCapable && s.dpmsEnabled;
  for (int l = 0; l < 3; ++l)
    r.dpmsTimeout[l] = s.dpmsCapable ? std::int64_t(s.dpms[l] * kS) : 0;
  r.powerLevel = s.dpmsCapable ? step.level : 0;
  return r;
}

std::string describe(const ServerSaverActions& a) {
  return std::string(a.reset ? "reset" : "-") + " force " + std::to_string(a.forceLevel);
}

constexpr ServerSaverActions kNothing{};
constexpr ServerSaverActions kReset{.reset = true};
constexpr ServerSaverActions force(int level) {
  return {.forceLevel = level};
}

// Plays each run through a fresh plan: the actions and the next due time at every step.
void play(const std::vector<SaverRun>& runs) {
  for (const SaverRun& run : runs) {
    ServerSaverPlan plan;
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      const Step& step = run.steps[i];
      const std::int64_t now = kStart + std::int64_t(step.at * kS);
      const ServerSaverReport r = report(run.server, step);
      const ServerSaverActions got = i == 0 ? plan.start(r, now) : plan.due(r, now);
      const std::string where = std::string(run.what) + ", at " + std::to_string(step.at) + " s";
      EXPECT_EQ(got, step.want) << where << ": " << describe(got);
      if (step.next == kNever) {
        EXPECT_EQ(plan.nextDue(), ServerSaverPlan::kNever) << where;
      } else {
        EXPECT_EQ(plan.nextDue(), kStart + std::int64_t(step.next * kS)) << where;
      }
    }
  }
}

// MIT-SCREEN-SAVER 1.1: the server's saver suspended, its idle count the user's own.
TEST(ServerSaverPlan, SuspendedServer) {
  play({
      {"suspended, no DPMS: nothing to do, ever",
       {.dpmsCapable = false},
       {{0, 600, 0, kNothing, kNever}}},
      {"started by the server's saver (xss-lock): it is reset so the window shows",
       {.dpmsCapable = false},
       {{0, 600, 0, kReset, kNever, true}}},
      {"DPMS disabled: nothing forced however long; its settings looked at once a minute",
       {.dpmsEnabled = false, .dpms = {600, 900, 1200}},
       {{0, 600, 0, kNothing, 60}, {60, 660, 0, kNothing, 120}, {3600, 4200, 0, kNothing, 3660}}},
      // xset dpms 900 1200 1800 under xautolock -time 10: standby 300 s after the start.
      {"each level at its time, counted from the user's last input before the start",
       {.dpms = {900, 1200, 1800}},
       {{0, 600, 0, kNothing, 60},
        {60, 660, 0, kNothing, 120},
        {299, 899, 0, kNothing, 300},
        {300, 900, 0, force(1), 360},
        {360, 960, 1, kNothing, 420},
        {599, 1199, 1, kNothing, 600},
        {600, 1200, 1, force(2), 660},
        {1200, 1800, 2, force(3), 1260},
        {1260, 1860, 3, kNothing, 1320}}},
      {"a small pointer move wakes the monitor without ending the saver: counted from there",
       {.dpms = {900, 1200, 1800}},
       {{0, 1800, 0, force(3), 60},
        {60, 20, 0, kNothing, 120},  // the move came 20 s ago
        {120, 80, 0, kNothing, 180},
        {940, 900, 0, force(1), 1000}}},
      {"the server's own timer reached standby before the start: only the next levels",
       {.dpms = {300, 900, 1200}},
       {{0, 600, 1, kNothing, 60}, {300, 900, 1, force(2), 360}}},
      {"an input just after the reset at the start is an input, not the reset",
       {.dpms = {2, 0, 3}},
       {{0, 1.5, 0, kReset, 0.5, true}, {0.5, 0.4, 0, kNothing, 2.1}, {2.1, 2, 0, force(1), 3.1}}},
      {"never a shallower level than the monitor is in (xset dpms force off before)",
       {.dpms = {600, 900, 1200}},
       {{0, 700, 3, kNothing, 60}, {500, 1200, 3, kNothing, 560}}},
      {"started while the monitor sleeps and the server's saver is on: no reset to wake it",
       {.dpms = {300, 900, 1200}},
       {{0, 600, 1, kNothing, 60, true}}},
      {"a level whose time is zero is skipped (xset dpms 0 0 600)",
       {.dpms = {0, 0, 600}},
       {{0, 30, 0, kNothing, 60}, {569, 599, 0, kNothing, 570}, {570, 600, 0, force(3), 630}}},
      {"off before standby: standby's later time brings nothing (xset dpms 600 0 300)",
       {.dpms = {600, 0, 300}},
       {{0, 100, 0, kNothing, 60}, {200, 300, 0, force(3), 260}, {500, 600, 3, kNothing, 560}}},
      {"short times poll as often as the shortest of them (xset dpms 5 10 15)",
       {.dpms = {5, 10, 15}},
       {{0, 2, 0, kNothing, 3}, {3, 5, 0, force(1), 8}, {8, 10, 1, force(2), 13}}},
  });
}

// A server without suspension (MIT-SCREEN-SAVER 1.0, or none): resets before each timeout, which
// restart the server's idle count; the power levels stay at the user's times all the same.
// What cannot wait for the caller's next look (a tick of a picture, seconds away): the levels'
// times, and while the monitor sleeps the looks that find the input that woke it; not the looks
// at the settings while it is on.
TEST(ServerSaverPlan, DeadlinesAreWhatCannotWait) {
  ServerSaverReport r;
  r.canQuery = true;
  r.suspended = true;
  r.saverTimeout = 600 * kS;
  r.dpmsCapable = true;
  r.dpmsEnabled = true;
  r.idle = 0;
  ServerSaverPlan plan;
  plan.start(r, kStart);
  EXPECT_EQ(plan.nextDue(), kStart + 60 * kS);
  EXPECT_EQ(plan.nextDeadline(), ServerSaverPlan::kNever) << "no levels set: only looks";

  r.dpmsTimeout[0] = 900 * kS;
  r.dpmsTimeout[2] = 1800 * kS;
  plan.start(r, kStart);
  EXPECT_EQ(plan.nextDue(), kStart + 60 * kS);
  EXPECT_EQ(plan.nextDeadline(), kStart + 900 * kS) << "standby's time";

  r.idle = 1800 * kS;
  EXPECT_EQ(plan.start(r, kStart).forceLevel, 3);
  EXPECT_EQ(plan.nextDeadline(), kStart + 60 * kS) << "asleep: the look that finds a wake-up";
  r.powerLevel = 3;
  r.idle = 20 * kS;
  plan.due(r, kStart + 60 * kS);
  EXPECT_EQ(plan.nextDeadline(), kStart + 60 * kS + 60 * kS) << "the monitor still asleep";
  r.powerLevel = 0;
  plan.due(r, kStart + 120 * kS);
  EXPECT_EQ(plan.nextDeadline(), kStart + 100 * kS + 900 * kS) << "woken 20 s before";

  // A server that cannot suspend its saver: its resets cannot wait.
  ServerSaverReport held;
  held.canQuery = true;
  held.saverTimeout = 600 * kS;
  held.idle = 0;
  plan.start(held, kStart);
  EXPECT_EQ(plan.nextDeadline(), plan.nextDue());
  EXPECT_EQ(plan.nextDeadline(), kStart + 595 * kS);
}

TEST(ServerSaverPlan, ServerThatCannotSuspend) {
  play({
      {"not suspended: a reset 5 s before each timeout",
       {.suspended = false, .dpmsCapable = false},
       {{0, 100, 0, kNothing, 495},
        {495, 595, 0, kReset, 1090},
        {1090, 595, 0, kReset, 1685},
        {1700, 10, 0, kNothing, 2285}}},  // an input 10 s ago restarted the count
      {"not suspended, started just before the timeout (xautolock -time 10, xset s 600)",
       {.suspended = false, .dpmsCapable = false},
       {{0, 599.5, 0, kReset, 595}}},
      {"not suspended, xset s 2: a reset every second",
       {.suspended = false, .saverTimeout = 2, .dpmsCapable = false},
       {{0, 0.2, 0, kNothing, 0.8}, {0.8, 1.0, 0, kReset, 1.8}, {1.8, 1.0, 0, kReset, 2.8}}},
      {"not suspended: the power levels counted through the resets, none while it sleeps",
       {.suspended = false, .dpms = {900, 1200, 0}},
       {{0, 100, 0, kNothing, 60},
        {495, 595, 0, kReset, 555},
        {800, 305, 0, force(1), 860},  // 900 s since the last input; no reset over it
        {1100, 605, 1, force(2), 1160},
        {1160, 665, 2, kNothing, 1220},   // a reset is overdue, but the monitor sleeps
        {1320, 20, 0, kNothing, 1380}}},  // woken by a pointer move 20 s ago
      {"not suspended, no idle time known: reset at once, levels counted from the start",
       {.canQuery = false, .suspended = false, .dpms = {900, 0, 0}},
       {{0, 0, 0, kReset, 60}, {595, 0, 0, kReset, 655}, {900, 0, 0, force(1), 960}}},
      {"not suspended, no idle time known: a monitor found awake again restarts the count",
       {.canQuery = false, .suspended = false, .dpms = {900, 0, 0}},
       {{0, 0, 0, kReset, 60}, {900, 0, 0, force(1), 960}, {960, 0, 0, kReset, 1020}}},
  });
}

}  // namespace
}  // namespace stereo
