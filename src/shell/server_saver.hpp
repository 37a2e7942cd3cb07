// When the X server's own screen saver is reset and which monitor power level is due, from what
// the server reports: the decisions of the server saver guard, with no X in them.
#pragma once

#include <cstdint>
#include <limits>

namespace stereo {

// What the server reports at one moment. Times in nanoseconds.
struct ServerSaverReport {
  // The MIT-SCREEN-SAVER extension is there: `idle` and `saverOn` are known.
  bool canQuery = false;
  // It is version 1.1 or later and the guard has suspended the server's saver: the server's
  // countdown, and with it its own power-saving countdown, stand still until the guard's
  // connection ends. Without this the saver is held off by resets before its timeout.
  bool suspended = false;
  std::int64_t saverTimeout = 0;  // the server's blanking after this much idle time; 0: never
  bool saverOn = false;           // the server's saver hides the screen now
  std::int64_t idle = 0;          // since the last input the server saw
  // DPMS: present and capable, and enabled by the user (`xset +dpms`).
  bool dpmsCapable = false;
  bool dpmsEnabled = false;
  // The user's standby, suspend and off times (`xset dpms A B C`); 0: that level is skipped.
  std::int64_t dpmsTimeout[3] = {0, 0, 0};
  int powerLevel = 0;  // 0 on, 1 standby, 2 suspend, 3 off
};

// What the guard is to ask of the server now.
struct ServerSaverActions {
  bool reset = false;  // the server's saver off, and its countdown restarted
  int forceLevel = 0;  // 1 to 3: bring the monitor to this power level; 0: leave it
  bool operator==(const ServerSaverActions&) const = default;
};

// The plan, from the start of the saver to its end. The power levels come at the user's times,
// counted from the user's last input: from the idle time the server reported at the start, and
// from any later input that it reports (a small pointer move wakes the monitor but does not end
// the saver). The monitor is only ever sent to a deeper level than it is in; waking it on input
// is the server's own business.
class ServerSaverPlan {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  // How often the power settings and the idle time are read again at most, so that a change of
  // settings or an input that woke the monitor is seen.
  static constexpr std::int64_t kRecheck = 60'000'000'000;
  // The server takes in a reset a little after the guard sends it, and reports idle times in
  // whole milliseconds: an input this close to a time already known is taken as that time.
  static constexpr std::int64_t kSlack = 50'000'000;
  // The shortest wait between two calls of due().
  static constexpr std::int64_t kMinStep = 1'000'000;

  // At the start, with the saver's window shown.
  ServerSaverActions start(const ServerSaverReport& report, std::int64_t now);
  // At nextDue() or later, with what the server reports then.
  ServerSaverActions due(const ServerSaverReport& report, std::int64_t now);
  // When due() is to be called next; kNever when nothing can fall due.
  std::int64_t nextDue() const { return next_; }
  // The part of nextDue() that cannot wait: a reset or a power level that falls due. The rest
  // only reads the settings and the idle time again, which a caller that wakes anyway every few
  // seconds may do then instead of waking for it.
  std::int64_t nextDeadline() const { return deadline_; }
  // When the user's last input was, as far as the plan knows.
  std::int64_t lastInput() const { return lastInput_; }

 private:
  // Takes in an input the server reports since the plan last looked.
  void noteInput(const ServerSaverReport& report, std::int64_t now);
  ServerSaverActions act(const ServerSaverReport& report, std::int64_t now);
  // When a reset must come, for a server that is held off by resets.
  std::int64_t resetDue(const ServerSaverReport& report) const;
  void schedule(const ServerSaverReport& report, std::int64_t now);

  std::int64_t lastInput_ = 0;
  std::int64_t lastReset_ = 0;
  bool reset_ = false;  // a reset was sent: the server's idle time counts from it at most
  int forced_ = 0;      // the level last forced, while the monitor stays out of "on"
  std::int64_t next_ = kNever;
  std::int64_t deadline_ = kNever;
};

}  // namespace stereo
