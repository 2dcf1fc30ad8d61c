#include "platform/linux/bus/SessionBus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "platform/linux/bus/BusNotificationCenter.h"
#include "platform/linux/bus/BusWorkspace.h"
#include "tests/linux_bus/DefaultLoop.h"
#include "tests/linux_bus/PeerOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

using testing::ChildProcess;
using testing::busTestPeer;
using testing::waitForLine;
using NameRequest = SessionBus::NameRequest;
using namespace std::chrono_literals;

class SessionBusTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  testing::PrivateSessionBus daemon;
};

TEST_F(SessionBusTest, OwnsAFreeNameAndKeepsItOnASecondRequest) {
  SessionBus bus;
  ASSERT_NE(bus.get(), nullptr);
  EXPECT_EQ(bus.requestName("org.test.App"), NameRequest::Owned);
  EXPECT_EQ(bus.requestName("org.test.App"), NameRequest::Owned);
}

TEST_F(SessionBusTest, ASecondProcessFindsTheNameAlreadyOwned) {
  SessionBus bus;
  ASSERT_EQ(bus.requestName("org.test.App"), NameRequest::Owned);

  ChildProcess second({busTestPeer(), "own", "org.test.App"});
  EXPECT_EQ(second.waitForExit(std::chrono::seconds(10)), 1);
  EXPECT_EQ(second.standardOutput(), "AlreadyOwned org.test.App\n");
}

TEST_F(SessionBusTest, TheNameIsFreeAgainOnceItsOwnerEnds) {
  std::optional<ChildProcess> first;
  first.emplace(std::vector<std::string>{busTestPeer(), "own", "org.test.App"});
  ASSERT_TRUE(waitForLine(*first, "Owned org.test.App"));
  SessionBus bus;
  EXPECT_EQ(bus.requestName("org.test.App"), NameRequest::AlreadyOwned);

  first.reset();  // ended by PID
  EXPECT_TRUE(testing::waitUntil([&] { return bus.requestName("org.test.App") == NameRequest::Owned; },
                                 std::chrono::seconds(10)));
}

TEST_F(SessionBusTest, ARefusedNameIsNotReportedAsOwned) {
  SessionBus bus;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(bus.requestName("not a bus name"), NameRequest::NoBus);
  EXPECT_EQ(bus.requestName("org.freedesktop.DBus"), NameRequest::NoBus);
  // Each refusal says so, with the name.
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("velmora: cannot take the name not a bus name on the session bus: "), 0u) << errors;
  EXPECT_NE(errors.find("\nvelmora: cannot take the name org.freedesktop.DBus on the session bus: "), std::string::npos)
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

TEST_F(SessionBusTest, ABusThatGoesAwayLeavesEverythingQuietAndTheLoopRunning) {
  SessionBus bus;
  BusWorkspace workspace(bus);
  BusNotificationCenter center(bus);
  ASSERT_EQ(bus.requestName("org.test.App"), NameRequest::Owned);
  daemon.stop();

  // Let the loop see the hang-up; the loop must carry on afterwards.
  testing::runDefaultLoopUntil([] { return false; }, std::chrono::milliseconds(200));
  sd_event* loop = nullptr;
  ASSERT_GE(sd_event_default(&loop), 0);
  const EventLoopRef loopRef(loop);
  EXPECT_NE(sd_event_get_state(loop), SD_EVENT_FINISHED);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(workspace.runningApplications().empty());
  center.postNotification("killLauncher", "org.test.App");
  center.addObserver(
      nullptr, [] { ADD_FAILURE() << "no bus, no notification"; }, "killLauncher", "org.test.App");
  EXPECT_EQ(bus.requestName("org.test.Other"), NameRequest::NoBus);
  // Well below the 2 s a call may wait for a silent peer: nothing waited at all.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// No session bus at all, in the ways a user's session can lack one.
struct NoBusCase {
  const char* name;
  std::optional<std::string> address;  // nothing: DBUS_SESSION_BUS_ADDRESS unset
  bool socketListens;                  // @DIR@/bus-socket accepts but never answers
  std::chrono::milliseconds bound;     // no call may wait longer in total
  friend void PrintTo(const NoBusCase& c, std::ostream* out) { *out << c.name; }
};

class NoSessionBusTest : public ::testing::TestWithParam<NoBusCase> {
 protected:
  void SetUp() override {
    const auto& address = GetParam().address;
    if (!address) {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      return;  // and XDG_RUNTIME_DIR (from TempHome) holds no "bus" socket
    }
    std::string value = *address;
    if (const auto at = value.find("@DIR@"); at != std::string::npos) value.replace(at, 5, dir.path().string());
    setenv("DBUS_SESSION_BUS_ADDRESS", value.c_str(), 1);
  }
  void TearDown() override {
    if (listener >= 0) close(listener);
  }
  // A socket file left behind by a bus that has gone (nobody listens on it), or
  // one of a bus that hangs (it listens but never answers).
  void makeSocket() {
    listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (dir.path() / "bus-socket").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (GetParam().socketListens) {
      ASSERT_EQ(listen(listener, 8), 0);
      return;
    }
    close(listener);
    listener = -1;
  }

  testing::TempHome home;
  testing::TempDir dir;
  int listener = -1;
};

TEST_P(NoSessionBusTest, EverythingFailsQuietlyAndWithoutWaiting) {
  makeSocket();
  const auto start = std::chrono::steady_clock::now();
  SessionBus bus;
  BusWorkspace workspace(bus);
  BusNotificationCenter center(bus);
  EXPECT_EQ(bus.get(), nullptr);
  EXPECT_EQ(bus.requestName("org.test.App"), NameRequest::NoBus);
  EXPECT_TRUE(workspace.runningApplications().empty());
  center.postNotification("killLauncher", "org.test.App");
  center.addObserver(
      nullptr, [] {}, "killLauncher", "org.test.App");
  EXPECT_LT(std::chrono::steady_clock::now() - start, GetParam().bound);
}

TEST_P(NoSessionBusTest, AProgramPrintsNothingAboutTheMissingBus) {
  makeSocket();
  ChildProcess peer({busTestPeer(), "post", "killLauncher", "org.test.App", "observe", "killLauncher", "org.test.App",
                     "list", "quit"});
  ASSERT_EQ(peer.waitForExit(std::chrono::seconds(10)), 0);
  EXPECT_EQ(peer.standardOutput(), "posted\nobserving\nrunning\n");
  EXPECT_EQ(peer.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Addresses, NoSessionBusTest,
                         // Absent buses fail at once (well below the 2 s a call may wait); a
                         // hanging one costs one connection timeout, not sd-bus's 90 s.
                         ::testing::Values(NoBusCase{"Unset", std::nullopt, false, 1500ms},
                                           NoBusCase{"MissingSocket", "unix:path=@DIR@/no-such-socket", false, 1500ms},
                                           NoBusCase{"DeadSocket", "unix:path=@DIR@/bus-socket", false, 1500ms},
                                           NoBusCase{"Garbage", "this is not an address", false, 1500ms},
                                           NoBusCase{"SilentSocket", "unix:path=@DIR@/bus-socket", true, 8000ms}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::linux_platform
