#include "platform/linux/bus/BusWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/linux_bus/PeerOutput.h"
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

}  // namespace
}  // namespace velmora::linux_platform
