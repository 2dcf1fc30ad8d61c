#include "launcher/AppDelegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/fakes/CallLog.h"
#include "tests/fakes/FakeApplication.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/fakes/FakeNotificationCenter.h"
#include "tests/fakes/FakeWorkspace.h"
#include "tests/support/CaseName.h"

namespace velmora::launcher {
namespace {

using Calls = std::vector<std::string>;
using platform::RunningApplication;

const std::string velmoraId = AppDelegate::mainAppBundleId();
const std::string launcherBundle = "/opt/Velmora.app/Contents/Library/LoginItems/launcher.app";
const std::string velmoraExecutable = "/opt/Velmora.app/Contents/MacOS/Velmora";

class LauncherTest : public ::testing::Test {
 protected:
  LauncherTest() {
    workspace.log = &log;
    center.log = &log;
    application.log = &log;
    bundle.path = launcherBundle;
    bundle.identifier = "org.velmora.Launcher";
  }

  void launch() {
    delegate = std::make_shared<AppDelegate>(workspace, center, bundle, application);
    delegate->applicationDidFinishLaunching();
  }

  fakes::CallLog log;
  fakes::FakeWorkspace workspace;
  fakes::FakeNotificationCenter center;
  fakes::FakeApplication application;
  fakes::FakeBundle bundle;
  std::shared_ptr<AppDelegate> delegate;
};

struct RunningCase {
  const char* name;
  std::vector<RunningApplication> running;
  bool velmoraRuns;
};

class LauncherRunningCheckTest : public LauncherTest, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(LauncherRunningCheckTest, QuitsAtOnceOnlyWhenVelmoraRuns) {
  workspace.running = GetParam().running;
  launch();
  if (GetParam().velmoraRuns) {
    EXPECT_EQ(log.calls, (Calls{"runningApplications", "terminate"}));
    EXPECT_TRUE(center.observers.empty());
    EXPECT_TRUE(workspace.launched.empty());
  } else {
    EXPECT_EQ(log.calls, (Calls{"runningApplications", "addObserver killLauncher " + velmoraId,
                                "launchApplication " + velmoraExecutable}));
    EXPECT_EQ(application.terminated, 0);
  }
  EXPECT_EQ(delegate->exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    RunningApplications, LauncherRunningCheckTest,
    ::testing::Values(
        RunningCase{"Nothing", {}, false},
        RunningCase{"OnlyVelmora", {{velmoraId}}, true},
        RunningCase{"VelmoraLastInTheList", {{"org.other.App"}, {std::nullopt}, {"org.velmora.Launcher"}, {velmoraId}}, true},
        RunningCase{"VelmoraAfterAppsWithoutIdentifier", {{std::nullopt}, {std::nullopt}, {velmoraId}}, true},
        RunningCase{"OnlyAppsWithoutIdentifier", {{std::nullopt}, {std::nullopt}}, false},
        RunningCase{"NearMisses", {{"org.velmora.velmora"}, {velmoraId + "2"}, {"org.velmora"}, {""}}, false},
        RunningCase{"OnlyTheLauncher", {{"org.velmora.Launcher"}}, false}),
    testing::caseName);

TEST_F(LauncherTest, KillLauncherFromVelmoraEndsTheWait) {
  launch();
  center.deliver("killLauncher", velmoraId);
  EXPECT_EQ(application.terminated, 1);
  EXPECT_EQ(delegate->exitStatus(), 0);
}

TEST_F(LauncherTest, FailedLaunchLeavesItWaitingForTheNotification) {
  workspace.launchResult = false;
  launch();
  EXPECT_EQ(workspace.launched, (Calls{velmoraExecutable}));
  EXPECT_EQ(application.terminated, 0);
  ASSERT_EQ(center.observers.size(), 1u);
  center.deliver("killLauncher", velmoraId);
  EXPECT_EQ(application.terminated, 1);
}

struct OtherNotification {
  const char* name;
  const char* notification;
  std::string object;
};

class LauncherIgnoresTest : public LauncherTest, public ::testing::WithParamInterface<OtherNotification> {};

TEST_P(LauncherIgnoresTest, NotificationsOtherThanVelmorasKillLauncherChangeNothing) {
  launch();
  center.deliver(GetParam().notification, GetParam().object);
  EXPECT_EQ(application.terminated, 0);
  EXPECT_EQ(center.observers.size(), 1u);
  EXPECT_EQ(workspace.launched.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    OtherObjectsAndNames, LauncherIgnoresTest,
    ::testing::Values(OtherNotification{"LauncherAsObject", "killLauncher", "org.velmora.Launcher"},
                      OtherNotification{"WithoutObject", "killLauncher", ""},
                      OtherNotification{"ObjectInOtherCase", "killLauncher", "org.velmora.velmora"},
                      OtherNotification{"LongerName", "killLauncherNow", velmoraId},
                      OtherNotification{"NameInOtherCase", "KillLauncher", velmoraId}),
    testing::caseName);

TEST_F(LauncherTest, TheNotificationCenterKeepsTheWaitingLauncherAlive) {
  launch();
  std::weak_ptr<AppDelegate> weak = delegate;
  delegate.reset();
  ASSERT_FALSE(weak.expired());
  center.deliver("killLauncher", velmoraId);
  EXPECT_EQ(application.terminated, 1);
}

struct BadBundlePath {
  const char* name;
  const char* path;
};

class LauncherBadBundlePathTest : public LauncherTest, public ::testing::WithParamInterface<BadBundlePath> {};

TEST_P(LauncherBadBundlePathTest, StopsWithAFailureStatusWithoutListeningOrLaunching) {
  bundle.path = GetParam().path;
  launch();
  EXPECT_EQ(log.calls, (Calls{"runningApplications", "terminate"}));
  EXPECT_NE(delegate->exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(TooShortOrRelative, LauncherBadBundlePathTest,
                         ::testing::Values(BadBundlePath{"Empty", ""}, BadBundlePath{"Root", "/"},
                                           BadBundlePath{"OneComponent", "/launcher.app"},
                                           BadBundlePath{"TwoComponents", "/LoginItems/launcher.app"},
                                           BadBundlePath{"Relative", "Contents/Library/LoginItems/launcher.app"}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::launcher
