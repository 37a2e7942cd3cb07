// The one-copy rule: one saver per user and session, held by locks no other user can touch.
#pragma once

#include <string>
#include <vector>

namespace stereo {

// A session is named by its display servers: the X display as the server knows it and the
// Wayland compositor's socket as resolved. Each of these scopes is claimed in a fixed order; a copy
// that finds any of them held by a copy of the same user gives back what it took and counts as
// running, so that a copy with both DISPLAY and WAYLAND_DISPLAY set excludes one with either.
//
// The claim is an flock on a file per scope in XDG_RUNTIME_DIR, used only when that directory is
// ours and no one else may write to it. No other user can take or hold those locks, and a copy
// that is stopped or slow still holds its lock until the process is gone, however it ends.
//
// Every copy also listens on an abstract-namespace Unix socket per scope (names made of the user
// id and the scope, 16 tried in turn) that a later copy connects to and checks with SO_PEERCRED,
// so that copies started without that runtime directory, or with another one, still find each
// other. A listener of another user that answers is passed over, but the sockets cannot be made
// safe against other users: one who holds all 16 names lets a second copy without lock files start
// beside the first (no name is left to claim), and one whose listener under one of our names has a
// full queue keeps a saver without lock files from starting, since a full queue is what our own
// stopped or busy copy looks like and so counts as running (unanswered() names it). A copy that
// holds its lock files passes such a listener over.
class SingleInstance {
 public:
  // The session of this process: the scopes of DISPLAY and WAYLAND_DISPLAY, under
  // XDG_RUNTIME_DIR.
  SingleInstance();
  // Claims the scopes with lock files in runtimeDir (nullptr: none) where it can, and with the
  // sockets.
  SingleInstance(std::vector<std::string> scopes, const char* runtimeDir);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // A copy of this user holds one of the scopes; this object then holds nothing.
  bool alreadyRunning() const { return alreadyRunning_; }
  // When alreadyRunning() only because a listener under one of our socket names takes no
  // connection: that name (without the leading zero byte). Our own stopped copy, or another
  // user's listener: which, cannot be told.
  const std::string& unanswered() const { return unanswered_; }
  // The claims include lock files (the sockets are held beside them where they could be had).
  bool usesLockFiles() const { return lockFiles_; }
  // The lock files and listening sockets held.
  const std::vector<int>& descriptors() const { return fds_; }
  // Listening sockets are held: serveCheckers() has connections to answer.
  bool holdsSockets() const { return !sockets_.empty(); }
  // Accepts and drops each checker's connection as it comes, for ever, so that later copies find
  // an answer rather than a full queue. Run on a thread of its own; returns at once when there
  // are no sockets.
  void serveCheckers() const;

  // DISPLAY (its screen number aside) as the X library connects to it: every form that reaches
  // local display N is "x:N"; a TCP display is "x" + host + ":N", where a host that is this
  // machine (localhost, the loopback network, the machine's name or one of its addresses) counts
  // as local.
  static std::string xScope(const std::string& display);
  // The socket libwayland connects to for WAYLAND_DISPLAY: the runtime directory and the name, or
  // the absolute path, canonical when it exists.
  static std::string waylandScope(const std::string& name, const char* runtimeDir);
  // The scopes of the variables that are set and not empty, in the order they are claimed.
  static std::vector<std::string> sessionScopes(const char* display, const char* wayland,
                                                const char* runtimeDir);
  // The lock file's name for a scope: safe whatever the scope holds (escaped, or hashed if long).
  static std::string lockFileName(const std::string& scope);
  // The abstract socket name (without the leading zero byte) tried k-th for this user and scope.
  static std::string socketName(const std::string& scope, int k);

  static constexpr int kNamesTried = 16;

 private:
  enum class Lock { held, busy, unusable };
  Lock lockAll(const std::vector<std::string>& scopes, const char* runtimeDir);
  void claimSockets(const std::vector<std::string>& scopes);
  void release();

  bool alreadyRunning_ = false;
  bool lockFiles_ = false;
  std::vector<int> fds_;
  std::vector<int> sockets_;  // those of fds_ that listen
  std::string unanswered_;
};

}  // namespace stereo
