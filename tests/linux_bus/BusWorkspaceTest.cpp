#include "platform/linux/bus/BusWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/linux_bus/DefaultLoop.h"
#include "tests/linux_bus/PeerOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

using testing::ChildProcess;
using testing::busTestPeer;
using testing::waitForLine;

class BusWorkspaceTest : public ::testing::Test {
 protected:
  std::vector<std::string> runningIdentifiers() {
    std::vector<std::string> ids;
    for (const auto& app : workspace.runningApplications()) ids.push_back(app.bundleIdentifier.value_or("<none>"));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  bool isRunning(const std::string& id) {
    const auto ids = runningIdentifiers();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

  testing::TempHome home;
  testing::PrivateSessionBus daemon;
  SessionBus bus;
  BusWorkspace workspace{bus};
};

TEST_F(BusWorkspaceTest, ListsExactlyTheOwnersOfWellKnownNames) {
  EXPECT_EQ(runningIdentifiers(), std::vector<std::string>{});
  ASSERT_EQ(bus.requestName("org.test.Self"), SessionBus::NameRequest::Owned);
  ChildProcess peer({busTestPeer(), "own", "org.test.Peer"});
  ASSERT_TRUE(waitForLine(peer, "Owned org.test.Peer"));
  // Unique connection names and the bus's own name are left out.
  EXPECT_EQ(runningIdentifiers(), (std::vector<std::string>{"org.test.Peer", "org.test.Self"}));
}

TEST_F(BusWorkspaceTest, SeesAProgramComeAndGo) {
  std::optional<ChildProcess> peer;
  peer.emplace(std::vector<std::string>{busTestPeer(), "own", "org.test.Peer"});
  EXPECT_TRUE(testing::waitUntil([&] { return isRunning("org.test.Peer"); }, std::chrono::seconds(10)));
  peer.reset();  // ended by PID
  EXPECT_TRUE(testing::waitUntil([&] { return !isRunning("org.test.Peer"); }, std::chrono::seconds(10)));
}

TEST_F(BusWorkspaceTest, TwoProcessesFindEachOtherByBundleIdentifier) {
  ASSERT_EQ(bus.requestName("org.test.Main"), SessionBus::NameRequest::Owned);
  ChildProcess peer({busTestPeer(), "own", "org.test.Launcher", "await", "org.test.Main"});
  ASSERT_TRUE(waitForLine(peer, "found org.test.Main"));
  EXPECT_TRUE(isRunning("org.test.Launcher"));
}

// A started program's end is told on the loop the bus was given, the program's
// main loop, not on the thread's default one, which nobody runs; and so it is
// when there is no bus at all.
struct EndCase {
  const char* name;
  bool withBus;
};

class LaunchedProgramEndTest : public ::testing::TestWithParam<EndCase> {
 protected:
  testing::TempHome home;
};

TEST_P(LaunchedProgramEndTest, IsToldOnTheBusLoop) {
  std::optional<testing::PrivateSessionBus> daemon;
  std::optional<testing::EnvironmentVariable> noBus;
  if (GetParam().withBus)
    daemon.emplace();
  else
    noBus.emplace("DBUS_SESSION_BUS_ADDRESS", nullptr);
  sd_event* raw = nullptr;
  ASSERT_GE(sd_event_new(&raw), 0);
  const EventLoopRef loop(raw);
  SessionBus bus(loop.get());
  EXPECT_EQ(bus.get() != nullptr, GetParam().withBus);
  ASSERT_EQ(bus.loop(), loop.get());
  if (bus.get()) {
    EXPECT_EQ(sd_bus_get_event(bus.get()), loop.get());
  }

  BusWorkspace workspace(bus);
  bool ended = false;
  ASSERT_TRUE(workspace.launchApplication("/bin/true", [&ended] { ended = true; }));
  EXPECT_TRUE(testing::runLoopUntil(loop.get(), [&ended] { return ended; }));
}

INSTANTIATE_TEST_SUITE_P(Buses, LaunchedProgramEndTest,
                         ::testing::Values(EndCase{"WithABus", true}, EndCase{"WithoutABus", false}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::linux_platform
