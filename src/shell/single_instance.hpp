// The one-copy check: one saver per user and display, found without writing any file.
#pragma once

#include <string>

namespace stereo {

// A held claim keeps an abstract-namespace Unix socket listening under a name made of the user id
// and the display. A later copy of the same user that finds the name taken connects to it and
// checks with SO_PEERCRED that the listener is of its own user; a name held by another user is
// skipped for the next one, so no other user can keep a saver from starting.
class SingleInstance {
 public:
  // Tries the names for this user and scope in turn. alreadyRunning() tells whether a copy of
  // this user holds one; otherwise this object holds the first free name (if any was free).
  explicit SingleInstance(const std::string& scope);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool alreadyRunning() const { return alreadyRunning_; }
  // The socket held, or -1.
  int socket() const { return fd_; }
  // Accepts and drops the connections that later copies made to check, so the queue never fills.
  void dropCheckers() const;
  // Drops each checker's connection as it comes, for ever: run on a thread of its own, so that a
  // burst of later copies between two ticks cannot fill the queue (a copy that finds the queue
  // full cannot tell whose it is, takes the next name and would run beside this one).
  void serveCheckers() const;

  // The abstract socket name (without the leading zero byte) tried k-th for this user and scope.
  static std::string nameFor(const std::string& scope, int k);
  // The display this process would open: DISPLAY without its screen number, or WAYLAND_DISPLAY.
  static std::string displayScope();

  static constexpr int kNamesTried = 16;

 private:
  bool alreadyRunning_ = false;
  int fd_ = -1;
};

}  // namespace stereo
