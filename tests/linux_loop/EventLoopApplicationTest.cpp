#include "platform/linux/loop/EventLoopApplication.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/CallLog.h"
#include "tests/support/CaseName.h"

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;

class RecordingDelegate : public platform::ApplicationDelegate {
 public:
  fakes::CallLog log;
  std::function<void()> onLaunch;
  void applicationDidFinishLaunching() override {
    log.record("applicationDidFinishLaunching");
    if (onLaunch) onLaunch();
  }
  void applicationWillTerminate() override { log.record("applicationWillTerminate"); }
};

struct EndCase {
  std::string name;
  std::function<void(EventLoopApplication&)> end;
};

class ApplicationEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ApplicationEndTest, DelegateHearsLaunchThenTerminationOnce) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  EventLoopApplication application(loop);
  RecordingDelegate delegate;
  delegate.onLaunch = [&] {
    loop.scheduleRepeating(20ms, [&] {
      delegate.log.record("tick");
      GetParam().end(application);
    });
  };
  loop.scheduleRepeating(10s, [&] { loop.stop(99); });
  EXPECT_EQ(application.run(delegate), 0);
  EXPECT_EQ(delegate.log.calls,
            (std::vector<std::string>{"applicationDidFinishLaunching", "tick", "applicationWillTerminate"}));
}

INSTANTIATE_TEST_SUITE_P(Ends, ApplicationEndTest,
                         ::testing::Values(EndCase{"Terminate", [](EventLoopApplication& app) { app.terminate(); }},
                                           EndCase{"TerminateTwice",
                                                   [](EventLoopApplication& app) {
                                                     app.terminate();
                                                     app.terminate();
                                                   }},
                                           EndCase{"Sigterm", [](EventLoopApplication&) { kill(getpid(), SIGTERM); }},
                                           EndCase{"Sigint", [](EventLoopApplication&) { kill(getpid(), SIGINT); }},
                                           EndCase{"SigtermAfterTerminate",
                                                   [](EventLoopApplication& app) {
                                                     app.terminate();
                                                     kill(getpid(), SIGTERM);
                                                   }}),
                         testing::caseName);

TEST(EventLoopApplicationTest, TerminatingWhileLaunchingEndsAtOnce) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  EventLoopApplication application(loop);
  RecordingDelegate delegate;
  delegate.onLaunch = [&] { application.terminate(); };
  loop.scheduleRepeating(10s, [&] { loop.stop(99); });
  EXPECT_EQ(application.run(delegate), 0);
  EXPECT_EQ(delegate.log.calls,
            (std::vector<std::string>{"applicationDidFinishLaunching", "applicationWillTerminate"}));
}

}  // namespace
}  // namespace velmora::linux_platform
