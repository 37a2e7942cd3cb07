// The one-copy check: one claim per user and display, not to be blocked by another user.
#include "shell/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

namespace stereo {
namespace {

// Each test its own scope, so that tests and saver runs side by side never meet.
std::string scope(const char* name) {
  return std::string("test.") + name + "." + std::to_string(::getpid());
}

TEST(SingleInstance, SecondClaimFindsTheFirstUntilItEnds) {
  const std::string s = scope("second");
  {
    SingleInstance first(s);
    ASSERT_FALSE(first.alreadyRunning());
    ASSERT_GE(first.socket(), 0);
    const SingleInstance second(s);
    EXPECT_TRUE(second.alreadyRunning());
    EXPECT_LT(second.socket(), 0);
    // Another display is another scope.
    const SingleInstance elsewhere(s + "-other");
    EXPECT_FALSE(elsewhere.alreadyRunning());
  }
  const SingleInstance again(s);
  EXPECT_FALSE(again.alreadyRunning());
  EXPECT_GE(again.socket(), 0);
}

TEST(SingleInstance, ManyChecksDoNotFillTheQueue) {
  const std::string s = scope("queue");
  const SingleInstance first(s);
  ASSERT_FALSE(first.alreadyRunning());
  for (int k = 1; k <= 300; ++k) {
    const SingleInstance later(s);
    ASSERT_TRUE(later.alreadyRunning()) << "check " << k;
    if (k % 50 == 0) first.dropCheckers();
  }
}

TEST(SingleInstance, ABurstOfChecksAllFindTheFirstWhileItServesThem) {
  const std::string s = scope("burst");
  // Held to the end of the process, as the saver holds its claim.
  const auto* first = new SingleInstance(s);
  ASSERT_FALSE(first->alreadyRunning());
  std::thread([first] { first->serveCheckers(); }).detach();
  // More checks than the largest listening queue holds, with no tick in between to drop them.
  for (int k = 1; k <= 10000; ++k) {
    const SingleInstance later(s);
    ASSERT_TRUE(later.alreadyRunning()) << "check " << k;
  }
}

TEST(SingleInstance, DisplayScopeIgnoresTheScreenNumber) {
  ::setenv("DISPLAY", ":7.0", 1);
  const std::string a = SingleInstance::displayScope();
  ::setenv("DISPLAY", ":7", 1);
  EXPECT_EQ(SingleInstance::displayScope(), a);
  ::setenv("DISPLAY", ":8", 1);
  EXPECT_NE(SingleInstance::displayScope(), a);
}

// Binds and listens under a name as another user would.
int listenAs(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) return -1;
  return fd;
}

TEST(SingleInstance, AnotherUserHoldingTheNameCannotStopTheSaver) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string s = scope("squat");
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Whoever holds our names under another uid: the first two of them.
    const bool ok = ::setuid(65534) == 0 && listenAs(SingleInstance::nameFor(s, 0)) >= 0 &&
                    listenAs(SingleInstance::nameFor(s, 1)) >= 0;
    char c = ok ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  {
    const SingleInstance first(s);
    EXPECT_FALSE(first.alreadyRunning());
    EXPECT_GE(first.socket(), 0);
    const SingleInstance second(s);
    EXPECT_TRUE(second.alreadyRunning());
  }
  (void)!::write(done[1], "x", 1);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace stereo
