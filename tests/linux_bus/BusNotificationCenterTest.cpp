#include "platform/linux/bus/BusNotificationCenter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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
using testing::countLines;
using testing::waitForLine;

class BusNotificationCenterTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  testing::PrivateSessionBus daemon;
  SessionBus bus;
  BusNotificationCenter center{bus};
};

struct Delivery {
  const char* name;
  std::string notification;
  std::string object;
  friend void PrintTo(const Delivery& c, std::ostream* out) { *out << c.name; }
};

class DeliveryTest : public BusNotificationCenterTest, public ::testing::WithParamInterface<Delivery> {};

// Decoys first: the bus keeps one sender's messages in order, so once the real
// notification has arrived any delivered decoy would have arrived before it.
TEST_P(DeliveryTest, ReachesAnObserverInAnotherProcessOnlyForItsNameAndObject) {
  const auto& [name, notification, object] = GetParam();
  // A bundle identifier as object counts only from its owner: that is us here.
  if (BusNotificationCenter::isBusName(object)) {
    ASSERT_EQ(bus.requestName(object), SessionBus::NameRequest::Owned);
  }
  ChildProcess observer({busTestPeer(), "observe", notification, object});
  ASSERT_TRUE(waitForLine(observer, "observing"));

  center.postNotification(notification, object + ".other");
  center.postNotification(notification, "");
  center.postNotification(notification + "x", object);
  center.postNotification("", object);
  center.postNotification(notification, object);
  const std::string notified = "notified " + notification + " " + object;
  ASSERT_TRUE(waitForLine(observer, notified));
  EXPECT_EQ(observer.standardOutput(), "observing\n" + notified + "\n");
}

INSTANTIATE_TEST_SUITE_P(NamesAndObjects, DeliveryTest,
                         ::testing::Values(Delivery{"BundleIdentifier", "killLauncher", "org.test.Main"},
                                           Delivery{"PlainObject", "refresh", "everything"},
                                           Delivery{"Apostrophes", "it's", "o'clock"},
                                           Delivery{"RuleSyntax", "a',arg1='b", "x,y=z"},
                                           Delivery{"Backslash", "back\\slash", "c:\\path"}),
                         testing::caseName);

// Who posts "killLauncher" with object org.test.Main, and whether it counts.
struct Sender {
  const char* name;
  bool posterOwnsObject;
  bool someoneElseOwnsObject;
  friend void PrintTo(const Sender& c, std::ostream* out) { *out << c.name; }
};

class SenderTest : public BusNotificationCenterTest, public ::testing::WithParamInterface<Sender> {};

TEST_P(SenderTest, ABundleIdentifierCountsOnlyFromItsOwner) {
  const auto& param = GetParam();
  int calls = 0;
  bool sentinelSeen = false;
  center.addObserver(
      nullptr, [&] { ++calls; }, "killLauncher", "org.test.Main");
  center.addObserver(
      nullptr, [&] { sentinelSeen = true; }, "sentinel", "last");

  std::optional<ChildProcess> owner;
  if (param.someoneElseOwnsObject) {
    owner.emplace(std::vector<std::string>{busTestPeer(), "own", "org.test.Main"});
    ASSERT_TRUE(waitForLine(*owner, "Owned org.test.Main"));
  }
  std::vector<std::string> posterArgs{busTestPeer()};
  if (param.posterOwnsObject) posterArgs.insert(posterArgs.end(), {"own", "org.test.Main"});
  posterArgs.insert(posterArgs.end(), {"post", "killLauncher", "org.test.Main"});
  ChildProcess poster(posterArgs);
  ASSERT_TRUE(waitForLine(poster, "posted"));

  // After a refused one, the true owner posts it too, then a sentinel. Once the
  // sentinel is in, both were received and judged: exactly one may have counted.
  owner.reset();
  std::vector<std::string> lastArgs{busTestPeer()};
  if (!param.posterOwnsObject)
    lastArgs.insert(lastArgs.end(), {"own", "org.test.Main", "post", "killLauncher", "org.test.Main"});
  lastArgs.insert(lastArgs.end(), {"post", "sentinel", "last"});
  ChildProcess last(lastArgs);
  ASSERT_TRUE(testing::runDefaultLoopUntil([&] { return sentinelSeen; }));
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Posters, SenderTest,
                         ::testing::Values(Sender{"TheOwner", true, false}, Sender{"NobodyOwnsTheObject", false, false},
                                           Sender{"AnImpostorWhileTheOwnerRuns", false, true}),
                         testing::caseName);

TEST_F(BusNotificationCenterTest, FollowsTheNameWhenItChangesHands) {
  int calls = 0;
  center.addObserver(
      nullptr, [&] { ++calls; }, "killLauncher", "org.test.Main");
  {
    ChildProcess first({busTestPeer(), "own", "org.test.Main", "post", "killLauncher", "org.test.Main"});
    ASSERT_TRUE(waitForLine(first, "posted"));
    ASSERT_TRUE(testing::runDefaultLoopUntil([&] { return calls == 1; }));
  }
  ChildProcess second({busTestPeer(), "own", "org.test.Main", "post", "killLauncher", "org.test.Main"});
  ASSERT_TRUE(waitForLine(second, "posted"));
  EXPECT_TRUE(testing::runDefaultLoopUntil([&] { return calls == 2; }));
}

TEST_F(BusNotificationCenterTest, KeepsTheObserverAliveAndCallsOnTheLoop) {
  auto observer = std::make_shared<int>(7);
  std::weak_ptr<int> watched = observer;
  int calls = 0;
  center.addObserver(
      std::move(observer), [&] { ++calls; }, "refresh", "everything");
  EXPECT_FALSE(watched.expired());

  ChildProcess poster({busTestPeer(), "post", "refresh", "everything"});
  ASSERT_TRUE(waitForLine(poster, "posted"));
  EXPECT_EQ(calls, 0);  // nothing runs behind the loop's back
  EXPECT_TRUE(testing::runDefaultLoopUntil([&] { return calls == 1; }));
}

// The handshake of a login: the launcher waits for "killLauncher" from the
// program it started; that program finds the launcher running and posts it.
TEST_F(BusNotificationCenterTest, TwoProgramsInTheirBundlesExchangeKillLauncher) {
  testing::TempDir dir;
  auto makeBundle = [&](const std::string& folder, const std::string& identifier) {
    const auto macos = dir.path() / folder / "Contents" / "MacOS";
    std::filesystem::create_directories(macos);
    std::filesystem::copy_file(busTestPeer(), macos / "peer");
    std::ofstream(dir.path() / folder / "Contents" / "Info.ini")
        << "[Bundle]\nIdentifier=" << identifier << "\nExecutable=peer\n";
    return (macos / "peer").string();
  };
  const auto launcher = makeBundle("launcher.app", "org.test.Launcher");
  const auto mainApp = makeBundle("Main.app", "org.test.Main");

  ChildProcess launcherProcess({launcher, "own-bundle", "quit-on-notify", "observe", "killLauncher", "org.test.Main"});
  ASSERT_TRUE(waitForLine(launcherProcess, "observing"));
  ChildProcess mainProcess(
      {mainApp, "own-bundle", "await", "org.test.Launcher", "post", "killLauncher", "org.test.Main"});
  ASSERT_TRUE(waitForLine(mainProcess, "found org.test.Launcher"));
  EXPECT_EQ(launcherProcess.waitForExit(std::chrono::seconds(10)), 0);
  EXPECT_EQ(launcherProcess.standardOutput(),
            "Owned org.test.Launcher\nobserving\nnotified killLauncher org.test.Main\n");
  EXPECT_EQ(mainProcess.standardOutput(), "Owned org.test.Main\nfound org.test.Launcher\nposted\n");
}

// A bus that takes fewer match rules than observing needs: the observer is
// refused, with one line naming the match the bus would not take and why.
struct RefusedMatch {
  const char* name;
  const char* matchRules;  // the most the bus takes from one connection
  const char* object;
  const char* said;
  friend void PrintTo(const RefusedMatch& c, std::ostream* out) { *out << c.name; }
};

class RefusedMatchTest : public ::testing::TestWithParam<RefusedMatch> {};

TEST_P(RefusedMatchTest, ObservingFailsAndSaysWhichMatch) {
  const auto& c = GetParam();
  testing::TempHome home;
  testing::PrivateSessionBus daemon(std::string(R"(<limit name="max_match_rules_per_connection">)") + c.matchRules +
                                    "</limit>");
  SessionBus bus;
  ASSERT_NE(bus.get(), nullptr);
  BusNotificationCenter center(bus);
  ::testing::internal::CaptureStderr();
  const bool observing = center.addObserver(
      nullptr, [] {}, "killLauncher", c.object);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(observing);
  EXPECT_EQ(errors, std::string("velmora: ") + c.said + ": " + std::strerror(ENOBUFS) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, RefusedMatchTest,
                         ::testing::Values(RefusedMatch{"OwnerOfABundleIdentifier", "0", "org.test.App",
                                                        "cannot add the NameOwnerChanged match"},
                                           RefusedMatch{"NotificationOfABundleIdentifier", "1", "org.test.App",
                                                        "cannot add the killLauncher notification match"},
                                           RefusedMatch{"NotificationOfAText", "0", "any text",
                                                        "cannot add the killLauncher notification match"}),
                         testing::caseName);

TEST(BusNameTest, RecognisesBundleIdentifiers) {
  struct Case {
    const char* object;
    bool busName;
  } cases[] = {
      {"org.velmora.Velmora", true},
      {"org.velmora.Launcher", true},
      {"a.b", true},
      {"a-b._c.d9", true},
      {"", false},
      {"org", false},
      {"org.", false},
      {".org", false},
      {"org..x", false},
      {"org.9x", false},
      {":1.42", false},
      {"org.x y", false},
      {"org/x.y", false},
      {"everything", false},
  };
  for (const auto& c : cases) EXPECT_EQ(BusNotificationCenter::isBusName(c.object), c.busName) << c.object;
  EXPECT_FALSE(BusNotificationCenter::isBusName("a." + std::string(254, 'b')));
}

}  // namespace
}  // namespace velmora::linux_platform
