// The one-copy rule: scopes of a session, lock files no other user can hold, the socket fallback.
#include "shell/single_instance.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace stereo {
namespace {

namespace fs = std::filesystem;

// Each test its own scope, so that tests and saver runs side by side never meet.
std::string scope(const char* name) {
  return std::string("test.") + name + "." + std::to_string(::getpid());
}

// A runtime directory of our own, as the session manager makes it: ours, mode 0700.
struct RuntimeDir {
  std::string path;
  RuntimeDir() {
    char name[] = "/tmp/single-instance-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~RuntimeDir() { fs::remove_all(path); }
  const char* c_str() const { return path.c_str(); }
};

bool allAboveStandard(const SingleInstance& s) {
  for (const int fd : s.descriptors())
    if (fd <= 2) return false;
  return true;
}

TEST(SingleInstanceScope, EveryFormOfOneXDisplayIsOneScope) {
  const struct {
    const char* display;
    const char* scope;
  } cases[] = {
      {":7", "x:7"},
      {"unix:7", "x:7"},
      {":07", "x:7"},
      {"localhost/unix:7", "x:7"},
      {":7.0", "x:7"},
      {":7.1", "x:7"},
      {"unix:7.0", "x:7"},
      {"unix/:7", "x:7"},
      {"unix/unix:7", "x:7"},
      {"unix/otherhost:7", "x:7"},  // the unix protocol ignores the host
      {": 7", "x:7"},               // the X library reads the number with strtoul
      {":+7", "x:7"},
      {"/tmp/.X11-unix/X7", "x:7"},
      {"/tmp/.X11-unix/X7.1", "x:7"},
      {"localhost:7", "x:7"},  // TCP to this machine: the same server
      {"127.0.0.1:7.0", "x:7"},
      {"127.0.0.2:7", "x:7"},
      {"[::1]:7", "x:7"},
      {"[::ffff:127.0.0.1]:7", "x:7"},
      {"tcp/localhost:7", "x:7"},
      {":8", "x:8"},
      {"unix:70", "x:70"},
      {"otherhost:7", "xotherhost:7"},
      {"OtherHost:7.1", "xotherhost:7"},
      {"tcp/otherhost:7", "xotherhost:7"},
      {"otherhost:8", "xotherhost:8"},
      {"203.0.113.9:7", "x203.0.113.9:7"},
      {"/tmp/.X11-unix/X07", "x/tmp/.X11-unix/X07"},  // a file of its own, not display 7's
      // What the X library cannot parse keeps its text.
      {":7.", "x?:7."},
      {"otherhost", "x?otherhost"},
      {":seven", "x?:seven"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SingleInstance::xScope(c.display), c.scope) << c.display;

  // This machine by its name and by each address of its interfaces.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(SingleInstance::xScope(std::string(host) + ":7"), "x:7") << host;
  ifaddrs* interfaces = nullptr;
  ASSERT_EQ(::getifaddrs(&interfaces), 0);
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    const int family = i->ifa_addr ? i->ifa_addr->sa_family : AF_UNSPEC;
    if (family != AF_INET && family != AF_INET6) continue;
    char address[INET6_ADDRSTRLEN] = {};
    const void* raw =
        family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr)
            : &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr;
    ASSERT_NE(::inet_ntop(family, raw, address, sizeof address), nullptr);
    // A link-local address needs its interface named, which the X library cannot parse.
    if (family == AF_INET6 && std::string(address).rfind("fe80:", 0) == 0) continue;
    const std::string display =
        family == AF_INET ? std::string(address) + ":7" : "[" + std::string(address) + "]:7";
    EXPECT_EQ(SingleInstance::xScope(display), "x:7") << display;
  }
  ::freeifaddrs(interfaces);
}

TEST(SingleInstanceScope, AWaylandScopeIsTheSocketAsResolved) {
  EXPECT_EQ(SingleInstance::waylandScope("wayland-1", "/run/user/1000"),
            "w/run/user/1000/wayland-1");
  EXPECT_EQ(SingleInstance::waylandScope("/run/user/1000/wayland-1", "/elsewhere"),
            "w/run/user/1000/wayland-1");
  // The same name under two runtime directories: two compositors.
  EXPECT_NE(SingleInstance::waylandScope("wayland-1", "/run/user/1000"),
            SingleInstance::waylandScope("wayland-1", "/run/user/1001"));
  // libwayland connects a relative name only under an absolute runtime directory.
  EXPECT_EQ(SingleInstance::waylandScope("wayland-1", nullptr), "w?wayland-1");
  EXPECT_EQ(SingleInstance::waylandScope("wayland-1", "run/user"), "w?wayland-1");

  // An existing socket by name, by a path through a link and with "..": one canonical path.
  const RuntimeDir dir;
  const std::string real = dir.path + "/real";
  fs::create_directory(real);
  {
    const int fd = ::open((real + "/wayland-9").c_str(), O_CREAT | O_WRONLY, 0600);
    ::close(fd);
  }
  fs::create_directory_symlink(real, dir.path + "/link");
  const std::string expected = "w" + fs::canonical(real).string() + "/wayland-9";
  EXPECT_EQ(SingleInstance::waylandScope("wayland-9", real.c_str()), expected);
  EXPECT_EQ(SingleInstance::waylandScope("wayland-9", (dir.path + "/link").c_str()), expected);
  EXPECT_EQ(SingleInstance::waylandScope(dir.path + "/link/../real/wayland-9", nullptr), expected);
}

TEST(SingleInstanceScope, ASessionHasAScopeForEachDisplaySet) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SingleInstance::sessionScopes(":3.0", "wayland-2", "/run/user/5"),
            (V{"x:3", "w/run/user/5/wayland-2"}));
  EXPECT_EQ(SingleInstance::sessionScopes("unix:3", nullptr, "/run/user/5"), (V{"x:3"}));
  EXPECT_EQ(SingleInstance::sessionScopes("", "wayland-2", "/run/user/5"),
            (V{"w/run/user/5/wayland-2"}));
  EXPECT_EQ(SingleInstance::sessionScopes(nullptr, "", nullptr), V{});
}

TEST(SingleInstanceScope, LockFileNamesAreSafeAndDistinct) {
  const std::string scopes[] = {"x:7",
                                "w/run/user/0/wayland-1",
                                "w/../../etc/passwd",
                                "w/a%2Fb",
                                "w/a/b",
                                std::string("x?\n\t") + char(0xff),
                                "w/" + std::string(5000, 'a'),
                                "w/" + std::string(5000, 'a') + "b"};
  std::set<std::string> names;
  for (const std::string& s : scopes) {
    const std::string name = SingleInstance::lockFileName(s);
    EXPECT_EQ(name.rfind("stereosaver-", 0), 0u) << name;
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789.-_:%#"),
              std::string::npos)
        << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), std::size(scopes));
  EXPECT_EQ(SingleInstance::lockFileName("x:7"), "stereosaver-x:7.lock");
}

TEST(SingleInstanceLock, ASecondClaimIsRefusedUntilTheFirstEnds) {
  const RuntimeDir dir;
  const std::string s = scope("lock");
  {
    const SingleInstance first({s}, dir.c_str());
    ASSERT_FALSE(first.alreadyRunning());
    ASSERT_TRUE(first.usesLockFiles());
    // The lock file and the socket beside it.
    ASSERT_EQ(first.descriptors().size(), 2u);
    EXPECT_TRUE(first.holdsSockets());
    EXPECT_TRUE(fs::is_regular_file(dir.path + "/" + SingleInstance::lockFileName(s)));
    EXPECT_EQ(fs::status(dir.path + "/" + SingleInstance::lockFileName(s)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    const SingleInstance second({s}, dir.c_str());
    EXPECT_TRUE(second.alreadyRunning());
    EXPECT_TRUE(second.descriptors().empty());
    const SingleInstance elsewhere({s + "-other"}, dir.c_str());
    EXPECT_FALSE(elsewhere.alreadyRunning());
  }
  const SingleInstance again({s}, dir.c_str());
  EXPECT_FALSE(again.alreadyRunning());
  EXPECT_TRUE(again.usesLockFiles());
}

TEST(SingleInstanceLock, AStoppedCopyInAnotherProcessStillHoldsItsLock) {
  const RuntimeDir dir;
  const std::string s = scope("stopped");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const SingleInstance held({s}, dir.c_str());
    const char c = held.usesLockFiles() && !held.alreadyRunning() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    for (;;)
      ::pause();
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  ::kill(child, SIGSTOP);
  EXPECT_TRUE(SingleInstance({s}, dir.c_str()).alreadyRunning());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // However the holder ended, its lock went with it.
  EXPECT_FALSE(SingleInstance({s}, dir.c_str()).alreadyRunning());
}

// With lock files and with the socket fallback alike.
TEST(SingleInstanceLock, ASessionWithBothDisplaysExcludesACopyOnEither) {
  const RuntimeDir dir;
  for (const char* place : {dir.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(place ? "lock files" : "sockets");
    const std::string x = "x" + scope(place ? "both" : "both-sockets");
    const std::string w = "w" + scope(place ? "both" : "both-sockets");
    {
      const SingleInstance both({x, w}, place);
      ASSERT_FALSE(both.alreadyRunning());
      EXPECT_EQ(both.usesLockFiles(), place != nullptr);
      EXPECT_EQ(both.descriptors().size(), place ? 4u : 2u);
      EXPECT_TRUE(SingleInstance({x}, place).alreadyRunning());
      EXPECT_TRUE(SingleInstance({w}, place).alreadyRunning());
      EXPECT_TRUE(SingleInstance({w, x}, place).alreadyRunning());
      EXPECT_FALSE(SingleInstance({x + "-other"}, place).alreadyRunning());
    }
    // A scope named twice is claimed once, not refused by itself.
    EXPECT_FALSE(SingleInstance({x, w, x}, place).alreadyRunning());
    // A copy that finds one of its scopes held gives back the other it took, at once.
    const SingleInstance xOnly({x}, place);
    ASSERT_FALSE(xOnly.alreadyRunning());
    const SingleInstance refused({x, w}, place);
    EXPECT_TRUE(refused.alreadyRunning());
    EXPECT_TRUE(refused.descriptors().empty());
    EXPECT_FALSE(SingleInstance({w}, place).alreadyRunning());
  }
}

// Lock files keep out only copies that look in the same directory: copies started without it, or
// with another private one, find each other by the sockets held beside the lock files.
TEST(SingleInstanceLock, CopiesWithDifferentRuntimeDirectoriesFindEachOther) {
  const RuntimeDir a, b;
  const struct {
    const char *first, *second;
  } cases[] = {{a.c_str(), nullptr}, {nullptr, a.c_str()}, {a.c_str(), b.c_str()}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string s = scope("dirs") + "." + std::to_string(n++);
    const SingleInstance first({s}, c.first);
    ASSERT_FALSE(first.alreadyRunning()) << n;
    EXPECT_EQ(first.usesLockFiles(), c.first != nullptr) << n;
    const SingleInstance second({s}, c.second);
    EXPECT_TRUE(second.alreadyRunning()) << n;
    EXPECT_TRUE(second.descriptors().empty()) << n;
    EXPECT_TRUE(second.unanswered().empty()) << n;
  }
}

// A runtime directory that is not ours to trust, or not there: the claim is a socket, and the
// fallback still keeps a second copy out.
TEST(SingleInstanceLock, ADirectoryOthersMayWriteToFallsBackToTheSockets) {
  const RuntimeDir dir;
  const std::string open = dir.path + "/open", group = dir.path + "/group",
                    others = dir.path + "/others", file = dir.path + "/file",
                    links = dir.path + "/links";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  fs::create_directory(group);
  ::chmod(group.c_str(), 0770);
  fs::create_directory(others);
  {
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ::close(fd);
  }
  // A link where the lock file goes: never followed.
  fs::create_directory(links);
  ::chmod(links.c_str(), 0700);
  std::vector<std::string> places = {open,           group, file, dir.path + "/missing",
                                     "relative/dir", links};
  if (::getuid() == 0 && ::chown(others.c_str(), 65534, 65534) == 0) places.push_back(others);
  int n = 0;
  for (const std::string& place : places) {
    const std::string s = scope("fallback") + "." + std::to_string(n++);
    const std::string target = dir.path + "/target" + std::to_string(n);
    fs::create_symlink(target, links + "/" + SingleInstance::lockFileName(s));
    const SingleInstance first({s}, place.c_str());
    EXPECT_FALSE(first.alreadyRunning()) << place;
    EXPECT_FALSE(first.usesLockFiles()) << place;
    EXPECT_EQ(first.descriptors().size(), 1u) << place;
    EXPECT_TRUE(SingleInstance({s}, place.c_str()).alreadyRunning()) << place;
    EXPECT_FALSE(fs::exists(target)) << place;
  }
  const std::string s = scope("fallback-null");
  const SingleInstance first({s}, nullptr);
  EXPECT_FALSE(first.usesLockFiles());
  EXPECT_TRUE(SingleInstance({s}, nullptr).alreadyRunning());
}

TEST(SingleInstanceLock, ClaimsNeverTakeTheStandardDescriptors) {
  const RuntimeDir dir;
  int saved[3];
  for (int fd = 0; fd < 3; ++fd)
    saved[fd] = ::dup(fd);
  for (int fd = 0; fd < 3; ++fd)
    ::close(fd);
  bool locks, sockets;
  {
    const SingleInstance lock({scope("std.lock"), scope("std.lock2")}, dir.c_str());
    const SingleInstance socket({scope("std.socket")}, nullptr);
    locks = lock.usesLockFiles() && lock.descriptors().size() == 4 && allAboveStandard(lock);
    sockets =
        !socket.usesLockFiles() && socket.descriptors().size() == 1 && allAboveStandard(socket);
  }
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  EXPECT_TRUE(locks);
  EXPECT_TRUE(sockets);
}

// The socket a fallback claim listens on.
sockaddr_un addressOf(const std::string& name, socklen_t& len) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return addr;
}

TEST(SingleInstanceFallback, AFullQueueCountsAsRunning) {
  const std::string s = scope("full");
  const SingleInstance first({s}, nullptr);
  ASSERT_FALSE(first.alreadyRunning());
  ASSERT_FALSE(first.usesLockFiles());
  // As when the first copy is stopped while checkers keep coming: nobody takes them.
  socklen_t len;
  const sockaddr_un addr = addressOf(SingleInstance::socketName(s, 0), len);
  int queued = 0;
  for (;; ++queued) {
    const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(c, 0);
    const int r = ::connect(c, reinterpret_cast<const sockaddr*>(&addr), len);
    const int error = errno;
    ::close(c);
    if (r != 0) {
      ASSERT_EQ(error, EAGAIN);
      break;
    }
    ASSERT_LT(queued, 100000) << "the queue never fills";
  }
  EXPECT_GT(queued, 0);
  const SingleInstance second({s}, nullptr);
  EXPECT_TRUE(second.alreadyRunning());
  EXPECT_TRUE(second.descriptors().empty());
  // Whose the silent listener is cannot be told: the copy says which name kept it out.
  EXPECT_EQ(second.unanswered(), SingleInstance::socketName(s, 0));
  // A copy with lock files passes it over: another user's listener cannot keep that one out.
  const RuntimeDir dir;
  const SingleInstance third({s}, dir.c_str());
  EXPECT_FALSE(third.alreadyRunning());
  EXPECT_TRUE(third.usesLockFiles());
}

TEST(SingleInstanceFallback, ABurstOfChecksAllFindTheFirstWhileItServesThem) {
  const std::string s = scope("burst");
  // Held to the end of the process, as the saver holds its claim.
  const auto* first = new SingleInstance({s}, nullptr);
  ASSERT_FALSE(first->alreadyRunning());
  std::thread([first] { first->serveCheckers(); }).detach();
  // More checks than the largest listening queue holds, with no pause in between.
  for (int k = 1; k <= 10000; ++k) {
    const SingleInstance later({s}, nullptr);
    ASSERT_TRUE(later.alreadyRunning()) << "check " << k;
  }
}

// Binds and listens under a name as another user would.
int listenAs(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  socklen_t len;
  const sockaddr_un addr = addressOf(name, len);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0)
    return -1;
  return fd;
}

// Another user listens under the first names, or under all sixteen; the test runs body(scope).
template <typename Body>
void besideAnotherUser(const std::string& s, int names, Body body) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    bool ok = ::setuid(65534) == 0;
    for (int k = 0; k < names && ok; ++k)
      ok = listenAs(SingleInstance::socketName(s, k)) >= 0;
    char c = ok ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  body();
  (void)!::write(done[1], "x", 1);
  ::waitpid(child, nullptr, 0);
}

TEST(SingleInstanceFallback, AnotherUserHoldingTheFirstNamesCannotStopTheSaver) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string s = scope("squat");
  besideAnotherUser(s, 2, [&] {
    const SingleInstance first({s}, nullptr);
    EXPECT_FALSE(first.alreadyRunning());
    EXPECT_EQ(first.descriptors().size(), 1u);
    EXPECT_TRUE(SingleInstance({s}, nullptr).alreadyRunning());
  });
}

TEST(SingleInstanceLock, AnotherUserOnEverySocketNameChangesNothing) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const RuntimeDir dir;
  const std::string s = scope("squat-all");
  besideAnotherUser(s, SingleInstance::kNamesTried, [&] {
    const SingleInstance first({s}, dir.c_str());
    EXPECT_FALSE(first.alreadyRunning());
    EXPECT_TRUE(SingleInstance({s}, dir.c_str()).alreadyRunning());
  });
}

}  // namespace
}  // namespace stereo
