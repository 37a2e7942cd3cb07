// The server saver guard's decisions.
#include "shell/server_saver.hpp"

#include <algorithm>

namespace stereo {

namespace {

// The deepest power level due after `idle` of no input: the server's own rule, which takes a
// level whose time has come even when a deeper one's came first.
int levelDue(const ServerSaverReport& r, std::int64_t idle) {
  int level = 0;
  for (int l = 1; l <= 3; ++l) {
    const std::int64_t t = r.dpmsTimeout[l - 1];
    if (t > 0 && t <= idle) level = l;
  }
  return level;
}

bool dpmsOn(const ServerSaverReport& r) {
  return r.dpmsCapable && r.dpmsEnabled;
}

// Resets hold the server's saver off when it cannot be suspended.
bool resetting(const ServerSaverReport& r) {
  return !r.suspended && r.saverTimeout > 0;
}

// A reset comes this long before the server's saver would start: a long stretch of drawing
// without a frame boundary (up to a second) must not make it late.
std::int64_t resetLead(const ServerSaverReport& r) {
  return std::min<std::int64_t>(r.saverTimeout / 2, 5'000'000'000);
}

}  // namespace

ServerSaverActions ServerSaverPlan::start(const ServerSaverReport& report, std::int64_t now) {
  lastInput_ = report.canQuery ? now - report.idle : now;
  reset_ = false;
  forced_ = 0;
  ServerSaverActions a = act(report, now);
  // Started while the server's saver hides the screen (a launcher that runs on its activation):
  // the saver's window comes into view, unless the monitor already sleeps.
  if (report.saverOn && report.powerLevel == 0 && a.forceLevel == 0 && !a.reset) {
    a.reset = true;
    reset_ = true;
    lastReset_ = now;
  }
  schedule(report, now);
  return a;
}

ServerSaverActions ServerSaverPlan::due(const ServerSaverReport& report, std::int64_t now) {
  noteInput(report, now);
  const ServerSaverActions a = act(report, now);
  schedule(report, now);
  return a;
}

void ServerSaverPlan::noteInput(const ServerSaverReport& r, std::int64_t now) {
  if (r.canQuery) {
    // The server counts from its last input or from the guard's last reset, whichever is later;
    // only an input after both moves the plan's count.
    const std::int64_t from = now - r.idle;
    if (from > lastInput_ + kSlack && (!reset_ || from > lastReset_ + kSlack)) lastInput_ = from;
  } else if (forced_ > 0 && r.powerLevel == 0) {
    // Woken by an input at some time since the last look: counted from now, and the server's
    // saver, which that input restarted, reset now to be sure of it.
    lastInput_ = std::max(lastInput_, now);
    reset_ = false;
  }
  if (r.powerLevel == 0) forced_ = 0;
}

ServerSaverActions ServerSaverPlan::act(const ServerSaverReport& r, std::int64_t now) {
  ServerSaverActions a;
  if (dpmsOn(r)) {
    const int level = levelDue(r, now - lastInput_);
    if (level > r.powerLevel) {
      a.forceLevel = level;
      forced_ = level;
    }
  }
  // While the monitor sleeps the server's saver does no harm, and a reset might wake it.
  if (resetting(r) && r.powerLevel == 0 && a.forceLevel == 0 && now >= resetDue(r)) {
    a.reset = true;
    reset_ = true;
    lastReset_ = now;
  }
  return a;
}

std::int64_t ServerSaverPlan::resetDue(const ServerSaverReport& r) const {
  // The server's countdown runs from the later of the last input and the last reset; with
  // neither known it may run out at any moment.
  std::int64_t from;
  if (reset_) {
    from = std::max(lastInput_, lastReset_);
  } else if (r.canQuery) {
    from = lastInput_;
  } else {
    return std::numeric_limits<std::int64_t>::min();
  }
  return from + r.saverTimeout - resetLead(r);
}

void ServerSaverPlan::schedule(const ServerSaverReport& r, std::int64_t now) {
  std::int64_t next = kNever;
  const bool asleep = r.powerLevel > 0 || forced_ > 0;
  if (resetting(r)) {
    // While the monitor sleeps, a look as often as resets would come: an input that woke it
    // restarted the server's countdown.
    next = asleep ? now + r.saverTimeout - resetLead(r) : resetDue(r);
  }
  std::int64_t deadline = next;
  if (r.dpmsCapable) {
    std::int64_t look = kRecheck;
    if (r.dpmsEnabled) {
      const std::int64_t idle = now - lastInput_;
      for (const std::int64_t t : r.dpmsTimeout) {
        if (t <= 0) continue;
        look = std::min(look, t);
        if (t > idle) next = std::min(next, lastInput_ + t);
      }
    }
    // A look is needed while the monitor sleeps: an input that woke it starts the levels' times
    // again. With the monitor on, the next level's time reads the idle time anyway.
    deadline = asleep ? std::min(next, now + look) : next;
    next = std::min(next, now + look);
  }
  // Never at once again: the caller's loop must not spin.
  const auto notNow = [now](std::int64_t t) {
    return t == kNever ? kNever : std::max(t, now + kMinStep);
  };
  next_ = notNow(next);
  deadline_ = notNow(deadline);
}

}  // namespace stereo
