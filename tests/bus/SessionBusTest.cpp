#include "platform/linux/bus/SessionBus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "platform/linux/bus/BusNotificationCenter.h"
#include "platform/linux/bus/BusWorkspace.h"
#include "tests/bus/DefaultLoop.h"
#include "tests/bus/PeerOutput.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

using testing::ChildProcess;
using testing::busTestPeer;
using testing::waitForLine;
using NameRequest = SessionBus::NameRequest;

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
  EXPECT_EQ(bus.requestName("not a bus name"), NameRequest::NoBus);
  EXPECT_EQ(bus.requestName("org.freedesktop.DBus"), NameRequest::NoBus);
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
  EXPECT_NE(sd_event_get_state(loop), SD_EVENT_FINISHED);
  sd_event_unref(loop);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(workspace.runningApplications().empty());
  center.postNotification("killLauncher", "org.test.App");
  center.addObserver(nullptr, [] { ADD_FAILURE() << "no bus, no notification"; }, "killLauncher", "org.test.App");
  EXPECT_EQ(bus.requestName("org.test.Other"), NameRequest::NoBus);
  // Well below the 2 s a call may wait for a silent peer: nothing waited at all.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// No session bus at all, in the ways a user's session can lack one.
struct NoBusCase {
  const char* label;
  std::optional<std::string> address;  // nothing: DBUS_SESSION_BUS_ADDRESS unset
  friend void PrintTo(const NoBusCase& c, std::ostream* out) { *out << c.label; }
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
  // A socket file left behind by a bus that has gone: nobody listens on it.
  void leaveDeadSocket() {
    listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (dir.path() / "dead-bus").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(listener);
    listener = -1;
  }

  testing::TempHome home;
  testing::TempDir dir;
  int listener = -1;
};

TEST_P(NoSessionBusTest, EverythingFailsQuietlyAndAtOnce) {
  leaveDeadSocket();
  const auto start = std::chrono::steady_clock::now();
  SessionBus bus;
  BusWorkspace workspace(bus);
  BusNotificationCenter center(bus);
  EXPECT_EQ(bus.get(), nullptr);
  EXPECT_EQ(bus.requestName("org.test.App"), NameRequest::NoBus);
  EXPECT_TRUE(workspace.runningApplications().empty());
  center.postNotification("killLauncher", "org.test.App");
  center.addObserver(nullptr, [] {}, "killLauncher", "org.test.App");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_P(NoSessionBusTest, AProgramPrintsNothingAboutTheMissingBus) {
  leaveDeadSocket();
  ChildProcess peer({busTestPeer(), "post", "killLauncher", "org.test.App", "observe", "killLauncher",
                     "org.test.App", "list", "quit"});
  ASSERT_EQ(peer.waitForExit(std::chrono::seconds(10)), 0);
  EXPECT_EQ(peer.standardOutput(), "posted\nobserving\nrunning\n");
  EXPECT_EQ(peer.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Addresses, NoSessionBusTest,
                         ::testing::Values(NoBusCase{"Unset", std::nullopt},
                                           NoBusCase{"MissingSocket", "unix:path=@DIR@/no-such-socket"},
                                           NoBusCase{"DeadSocket", "unix:path=@DIR@/dead-bus"},
                                           NoBusCase{"Garbage", "this is not an address"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace velmora::linux_platform
