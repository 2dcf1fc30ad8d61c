#include "launcher/AppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
    const auto bundleAt = [this](const std::filesystem::path& path) {
      auto found = std::make_unique<fakes::FakeBundle>();
      found->path = path;
      const auto it = identifiers.find(path.string());
      found->identifier = it == identifiers.end() ? std::nullopt : it->second;
      return std::unique_ptr<platform::Bundle>(std::move(found));
    };
    delegate = std::make_shared<AppDelegate>(workspace, center, bundle, bundleAt, application);
    delegate->applicationDidFinishLaunching();
  }

  // What the launcher says on standard error while it starts.
  std::string launchAndListen() {
    ::testing::internal::CaptureStderr();
    launch();
    return ::testing::internal::GetCapturedStderr();
  }

  fakes::CallLog log;
  fakes::FakeWorkspace workspace;
  fakes::FakeNotificationCenter center;
  fakes::FakeApplication application;
  fakes::FakeBundle bundle;
  // The identifiers in the info files of the bundles around the launcher's.
  std::map<std::string, std::optional<std::string>> identifiers{{"/opt/Velmora.app", velmoraId}};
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
        RunningCase{"Nothing", {}, false}, RunningCase{"OnlyVelmora", {{velmoraId}}, true},
        RunningCase{
            "VelmoraLastInTheList", {{"org.other.App"}, {std::nullopt}, {"org.velmora.Launcher"}, {velmoraId}}, true},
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

// A Velmora that ended without posting (a broken bundle, an error at start) never will.
TEST_F(LauncherTest, VelmoraEndingBeforeItPostsEndsTheWaitWithOneLine) {
  launch();
  ASSERT_TRUE(workspace.whenEnded);
  EXPECT_EQ(application.terminated, 0);
  // The end may come after everything else of the launcher's has let go of it.
  std::weak_ptr<AppDelegate> weak = delegate;
  delegate.reset();
  ASSERT_FALSE(weak.expired());
  ::testing::internal::CaptureStderr();
  workspace.whenEnded();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(application.terminated, 1);
  EXPECT_EQ(weak.lock()->exitStatus(), 1);
  EXPECT_EQ(said, "velmora: launcher: " + velmoraExecutable +
                      " ended without telling the launcher it runs; not waiting for it\n");
}

// Two starts at once (two launchers, or the user and the launcher): the
// Velmora that came second ends at once, and the first one runs.
TEST_F(LauncherTest, VelmoraEndingBecauseAnotherStartedFirstEndsItAsWhenVelmoraRuns) {
  launch();
  ASSERT_TRUE(workspace.whenEnded);
  workspace.running = {{velmoraId}};
  ::testing::internal::CaptureStderr();
  workspace.whenEnded();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(application.terminated, 1);
  EXPECT_EQ(delegate->exitStatus(), 0);
  EXPECT_EQ(said,
            "velmora: launcher: Velmora already runs (another start came first), so the one this launcher started "
            "ended; not waiting for it\n");
}

// Nobody could ever send the launcher away, so it does not wait.
TEST_F(LauncherTest, FailedLaunchEndsItWithOneLine) {
  workspace.launchResult = false;
  const std::string said = launchAndListen();
  EXPECT_EQ(workspace.launched, (Calls{velmoraExecutable}));
  EXPECT_EQ(application.terminated, 1);
  EXPECT_EQ(delegate->exitStatus(), 1);
  EXPECT_EQ(said, "velmora: launcher: cannot start " + velmoraExecutable + "; not waiting for it\n");
}

TEST_F(LauncherTest, WithoutABusItStartsVelmoraAndEndsWithOneLine) {
  center.canDeliver = false;
  const std::string said = launchAndListen();
  EXPECT_EQ(workspace.launched, (Calls{velmoraExecutable}));
  EXPECT_EQ(application.terminated, 1);
  EXPECT_EQ(delegate->exitStatus(), 0);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("no session bus"), std::string::npos) << said;
}

TEST_F(LauncherTest, WithoutABusAFailedLaunchSaysOnlyThat) {
  center.canDeliver = false;
  workspace.launchResult = false;
  const std::string said = launchAndListen();
  EXPECT_EQ(delegate->exitStatus(), 1);
  EXPECT_EQ(said, "velmora: launcher: cannot start " + velmoraExecutable + "; not waiting for it\n");
}

struct AroundCase {
  const char* name;
  std::optional<std::string> identifier;  // in the info file of the bundle around the launcher's
};

class LauncherBundleAroundTest : public LauncherTest, public ::testing::WithParamInterface<AroundCase> {};

// A launcher copied out of its bundle must not start whatever lies at ../../../MacOS.
TEST_P(LauncherBundleAroundTest, StartsNothingUnlessTheBundleAroundItIsVelmoras) {
  identifiers["/opt/Velmora.app"] = GetParam().identifier;
  const std::string said = launchAndListen();
  EXPECT_EQ(log.calls, (Calls{"runningApplications", "terminate"}));
  EXPECT_EQ(delegate->exitStatus(), 1);
  EXPECT_EQ(said, "velmora: launcher: /opt/Velmora.app is not Velmora's folder (it does not name the program " +
                      velmoraId + "); not starting it\n");
}

INSTANTIATE_TEST_SUITE_P(Identifiers, LauncherBundleAroundTest,
                         ::testing::Values(AroundCase{"NoInfoFile", std::nullopt},
                                           AroundCase{"AnotherApplication", "org.other.App"},
                                           AroundCase{"TheLauncherItself", "org.velmora.Launcher"},
                                           AroundCase{"NearMiss", "org.velmora.velmora"}),
                         testing::caseName);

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
  const std::string said = launchAndListen();
  EXPECT_EQ(log.calls, (Calls{"runningApplications", "terminate"}));
  EXPECT_NE(delegate->exitStatus(), 0);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(TooShortOrRelative, LauncherBadBundlePathTest,
                         ::testing::Values(BadBundlePath{"Empty", ""}, BadBundlePath{"Root", "/"},
                                           BadBundlePath{"OneComponent", "/launcher.app"},
                                           BadBundlePath{"TwoComponents", "/LoginItems/launcher.app"},
                                           BadBundlePath{"Relative", "Contents/Library/LoginItems/launcher.app"}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::launcher
