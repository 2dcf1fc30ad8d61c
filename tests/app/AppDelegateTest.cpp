#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/AppWorld.h"
#include "tests/support/TempDir.h"

using namespace velmora;
using namespace velmora::app;
using velmora::testing::AppWorld;

namespace {

const std::string killLauncherPost = "post killLauncher org.velmora.Velmora";

std::vector<std::string> until(const std::vector<std::string>& calls, const std::string& last) {
  auto end = std::find(calls.begin(), calls.end(), last);
  return {calls.begin(), end == calls.end() ? end : end + 1};
}

TEST(AppLaunch, RunsItsStepsInOrder) {
  struct Case {
    std::string name;
    std::vector<platform::RunningApplication> running;
    bool posts;
  };
  const std::string launcher = AppDelegate::launcherBundleId();
  const Case cases[] = {
      {"nothing running", {}, false},
      {"others and unnamed only", {{std::nullopt}, {"org.example.Other"}, {"org.velmora.Velmora"}}, false},
      {"launcher last in the list", {{std::nullopt}, {"org.example.Other"}, {launcher}}, true},
      {"launcher listed twice", {{launcher}, {launcher}}, true},
      {"a name that merely starts like it", {{launcher + ".Helper"}, {"org.velmora"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppWorld world;
    world.workspace.running = c.running;
    auto delegate = world.launch();
    ASSERT_TRUE(delegate);

    std::vector<std::string> expected{"statusItemWithLength 84", "store", "runningApplications",
                                      "setLoginItemEnabled org.velmora.Launcher true"};
    if (c.posts) expected.push_back(killLauncherPost);
    expected.insert(expected.end(), {"setLength 84", "cpuTicks"});
    EXPECT_EQ(until(world.log.calls, "cpuTicks"), expected);
    EXPECT_EQ(std::count(world.log.calls.begin(), world.log.calls.end(), killLauncherPost), c.posts ? 1 : 0);
    EXPECT_EQ(world.log.calls.back(), "setMenu");
    EXPECT_EQ(world.runLoop.timerCount(), 3u) << "the three samplers and their timers";
    EXPECT_TRUE(world.notifications.observers.empty());
  }
}

TEST(AppLaunch, LoginItemIsRegisteredEvenWhenRefused) {
  AppWorld world;
  world.loginItems.result = false;
  world.runningLauncher();
  ASSERT_TRUE(world.launch());
  EXPECT_EQ(world.loginItems.calls, (std::vector<std::pair<std::string, bool>>{{"org.velmora.Launcher", true}}));
  EXPECT_EQ(world.notifications.posted.size(), 1u);
  EXPECT_EQ(world.runLoop.timerCount(), 3u);
}

TEST(AppLaunch, ItemLengthFollowsTheStoredChoices) {
  struct Case {
    std::map<std::string, bool, std::less<>> stored;
    double length;
  };
  const Case cases[] = {
      {{}, 84},
      {{{"colors", true}}, 84},
      {{{"cpuStatus", false}}, 56},
      {{{"memoryStatus", false}, {"diskStatus", false}}, 28},
      {{{"cpuStatus", true}, {"memoryStatus", true}, {"diskStatus", false}}, 56},
  };
  for (const auto& c : cases) {
    AppWorld world(c.stored);
    auto delegate = AppDelegate::create(world.services());
    ASSERT_TRUE(delegate);
    EXPECT_EQ(world.item().length(), 84) << "84 from the moment it exists";
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(world.item().lengths, std::vector<double>{c.length});
    ASSERT_EQ(world.button().subviews().size(), 1u);
    EXPECT_TRUE(dynamic_cast<StatusBarView*>(world.button().subviews()[0].get()));
    EXPECT_FALSE(world.button().image());
  }
}

TEST(AppLaunch, AllWidgetsStoredOffGiveTheSquareIcon) {
  AppWorld world({{"cpuStatus", false}, {"memoryStatus", false}, {"diskStatus", false}});
  ASSERT_TRUE(world.launch());
  EXPECT_EQ(world.item().length(), platform::squareStatusItemLength);
  EXPECT_TRUE(world.button().subviews().empty());
  EXPECT_EQ(world.button().image(), (platform::Image{"tray_icon", VELMORA_RESOURCES_DIR}));

  world.pick("Memory");
  EXPECT_EQ(world.item().length(), 28);
  EXPECT_FALSE(world.button().image());
  ASSERT_EQ(world.button().subviews().size(), 1u);
  EXPECT_EQ(world.button().subviews()[0]->frame().size.width, 28) << "the view was resized before the item";
}

TEST(AppLaunch, ItemFollowsTheCountDownToTheIconAndBack) {
  struct Step {
    std::string pick;
    double length;
    bool viewAttached;
  };
  const Step steps[] = {
      {"CPU", 56, true},  {"Disk", 28, true},   {"Memory", platform::squareStatusItemLength, false},
      {"Disk", 28, true}, {"Colors", 28, true}, {"CPU", 56, true},
  };
  AppWorld world;
  ASSERT_TRUE(world.launch());
  std::shared_ptr<platform::View> view = world.button().subviews().at(0);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.pick);
    world.pick(step.pick);
    EXPECT_EQ(world.item().length(), step.length);
    if (step.viewAttached) {
      ASSERT_EQ(world.button().subviews().size(), 1u);
      EXPECT_EQ(world.button().subviews()[0], view);
      EXPECT_FALSE(world.button().image());
    } else {
      EXPECT_TRUE(world.button().subviews().empty());
      EXPECT_EQ(view->superview(), nullptr);
      EXPECT_EQ(world.button().image(), (platform::Image{"tray_icon", VELMORA_RESOURCES_DIR}));
    }
  }
  // 0 is set before the square length, so a front end never keeps a stale width.
  const std::vector<double> lengths{84, 56, 28, 0, platform::squareStatusItemLength, 28, 56};
  EXPECT_EQ(world.item().lengths, lengths);
}

TEST(AppLaunch, WithoutAButtonOnlyTheLengthChanges) {
  AppWorld world({{"cpuStatus", false}, {"memoryStatus", false}, {"diskStatus", false}});
  world.statusBar.withButton = false;
  ASSERT_TRUE(world.launch());
  world.pick("CPU");
  world.pick("CPU");
  EXPECT_EQ(world.item().lengths, (std::vector<double>{0, 28, 0}));
  EXPECT_TRUE(world.button().subviews().empty());
  EXPECT_FALSE(world.button().image());
}

TEST(AppLaunch, NoInterfaceFileMeansNoDelegate) {
  velmora::testing::TempDir empty;
  AppWorld world;
  world.bundle.resources = empty.path();
  EXPECT_FALSE(AppDelegate::create(world.services()));
  EXPECT_EQ(world.statusBar.items.size(), 1u);
}

TEST(AppLaunch, MissingIdentifierStopsOnlyWhenOneMustBePosted) {
  {
    AppWorld world;
    world.bundle.identifier = std::nullopt;
    world.runningLauncher();
    auto delegate = world.launch();
    ASSERT_TRUE(delegate);
    ASSERT_TRUE(delegate->launchFailure());
    EXPECT_NE(delegate->launchFailure()->find("identifier"), std::string::npos);
    EXPECT_EQ(world.application.terminated, 1);
    EXPECT_TRUE(world.notifications.posted.empty());
    EXPECT_EQ(world.runLoop.timerCount(), 0u) << "no sampler after a stop";
  }
  {
    AppWorld world;
    world.bundle.identifier = std::nullopt;
    auto delegate = world.launch();
    ASSERT_TRUE(delegate);
    EXPECT_FALSE(delegate->launchFailure());
    EXPECT_EQ(world.application.terminated, 0);
    EXPECT_EQ(world.runLoop.timerCount(), 3u);
  }
}

TEST(AppLaunch, QuittingStoresAndCallsNothing) {
  AppWorld world({{"diskStatus", false}});
  auto delegate = world.launch();
  ASSERT_TRUE(delegate);
  const auto calls = world.log.calls.size();
  const auto loads = world.host.loadCalls;
  world.pick("Quit Velmora");
  EXPECT_EQ(world.application.terminated, 1);
  delegate->applicationWillTerminate();
  EXPECT_EQ(world.log.calls.size(), calls + 1);
  EXPECT_EQ(world.host.loadCalls, loads);
  EXPECT_EQ(world.defaults.values, (std::map<std::string, bool, std::less<>>{{"diskStatus", false}}));
}

TEST(AppLaunch, SamplersFeedTheViewOnTheirTimers) {
  AppWorld world;
  world.host.loadSamples = {{10, 0, 90, 0}, {40, 0, 120, 0}};
  ASSERT_TRUE(world.launch());
  world.runLoop.advance(std::chrono::seconds(1));
  EXPECT_FLOAT_EQ(world.store->cpuUsage.value(), 0.5f);
  auto* view = dynamic_cast<StatusBarView*>(world.button().subviews().at(0).get());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->CPUValueLabel()->stringValue(), "50%");
}

// The item is handed its figures as numbers beside the view, with what the
// samplers read of the machine, and hears of every change.
TEST(AppLaunch, TheItemHoldsTheFiguresRecordsFromTheSamplers) {
  AppWorld world;
  world.host.cpus = 4;
  world.host.loadSamples = {{10, 0, 90, 0}, {40, 0, 120, 0}};
  world.fileSystem.answers = {platform::FileSystemAttributes{std::int64_t{8} << 30, std::int64_t{2} << 30}};
  ASSERT_TRUE(world.launch());
  int changes = 0;
  world.item().setChangeHandler([&] { ++changes; });
  world.runLoop.advance(std::chrono::seconds(1));
  const auto& figures = world.item().figures();
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_FLOAT_EQ(figures[0].fraction, 0.5f);
  EXPECT_EQ(figures[0].text, "50%");
  EXPECT_EQ(figures[0].detail, "CPU 50% of 4 CPUs");
  EXPECT_FLOAT_EQ(figures[2].fraction, 0.75f);
  EXPECT_EQ(figures[2].detail, "Disk 75% of home used \u00b7 6.0 GiB of 8.0 GiB, counting reserved blocks");
  EXPECT_GT(changes, 0);
  world.pick("Disk");
  EXPECT_FALSE(world.item().figures()[2].shown);
}

// A front end that draws only the view is handed no records, and hears of no
// change for them, while the view goes on showing the samples.
TEST(AppLaunch, AnItemThatReadsNoFiguresIsHandedNone) {
  AppWorld world;
  world.statusBar.readsFigures = false;
  world.host.loadSamples = {{10, 0, 90, 0}, {40, 0, 120, 0}};
  ASSERT_TRUE(world.launch());
  int changes = 0;
  world.item().setChangeHandler([&] { ++changes; });
  world.runLoop.advance(std::chrono::seconds(1));
  EXPECT_TRUE(world.item().figures().empty());
  auto* view = dynamic_cast<StatusBarView*>(world.button().subviews().at(0).get());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->CPUValueLabel()->stringValue(), "50%");
  EXPECT_GT(changes, 0);  // the view's labels changed, and the item with them
}

}  // namespace
