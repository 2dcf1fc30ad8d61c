#include "platform/linux/loop/EventLoop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Ends a test whose loop would otherwise run on.
void stopAfter(EventLoop& loop, std::chrono::milliseconds limit) {
  loop.scheduleRepeating(limit, [&loop] { loop.stop(99); });
}

TEST(EventLoopTest, TimerFirstFiresOneIntervalAfterScheduling) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  stopAfter(loop, 10s);
  // Scheduled some time after the loop was made: counted from scheduling.
  std::this_thread::sleep_for(100ms);
  const auto scheduled = Clock::now();
  Clock::time_point fired;
  auto& timer = loop.scheduleRepeating(300ms, [&] {
    fired = Clock::now();
    loop.stop(0);
  });
  EXPECT_EQ(timer.interval(), 300ms);
  ASSERT_EQ(loop.run(), 0);
  EXPECT_GE(fired - scheduled, 300ms);
  EXPECT_LT(fired - scheduled, 2s);
}

TEST(EventLoopTest, RepeatsWithoutDriftWhenTheActionTakesTime) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  stopAfter(loop, 10s);
  constexpr int fires = 20;
  const auto start = Clock::now();
  std::vector<Clock::time_point> times;
  loop.scheduleRepeating(50ms, [&] {
    times.push_back(Clock::now());
    // Work that takes most of the period must not push the later fires back.
    std::this_thread::sleep_for(30ms);
    if (times.size() == fires) loop.stop(0);
  });
  ASSERT_EQ(loop.run(), 0);
  ASSERT_EQ(times.size(), std::size_t{fires});
  for (int k = 0; k < fires; ++k) EXPECT_GE(times[k] - start, 50ms * (k + 1)) << "fire " << k + 1;
  // Counted from each previous scheduled time, the last fire is due at 1000 ms;
  // counted from the end of each action it would come at 1600 ms or later.
  EXPECT_LT(times.back() - start, 1400ms);
}

TEST(EventLoopTest, MissedFiresAfterALongActionComeOnceNotInABurst) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  stopAfter(loop, 10s);
  std::vector<Clock::time_point> times;
  loop.scheduleRepeating(100ms, [&] {
    times.push_back(Clock::now());
    if (times.size() == 1) std::this_thread::sleep_for(350ms);
    if (times.size() == 4) loop.stop(0);
  });
  ASSERT_EQ(loop.run(), 0);
  ASSERT_EQ(times.size(), 4u);
  // The fires missed during the long action come as one late fire; the next
  // ones keep to the period from there.
  EXPECT_GE(times[3] - times[1], 90ms);
}

// How often this thread has gone to sleep waiting; being preempted does not count.
long voluntarySleeps() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST(EventLoopTest, TimersDueTogetherShareAWakeup) {
  // Two timers scheduled 1.5 ms apart: longer than a wakeup takes, shorter than the
  // loop's accuracy, so the loop serves both at the later deadline. Served apart,
  // it would go to sleep again between the two; a sleep can also come from being
  // descheduled on a busy machine, so the test asks for one shared wakeup in several
  // attempts. A busy machine may stretch the gap; such an attempt does not count.
  int counted = 0;
  for (int attempt = 0; attempt < 40 && counted < 6; ++attempt) {
    const auto opened = EventLoop::open();
    ASSERT_TRUE(opened);
    EventLoop& loop = *opened;
    stopAfter(loop, 10s);
    std::vector<long> sleeps;
    auto record = [&] {
      sleeps.push_back(voluntarySleeps());
      if (sleeps.size() == 2) loop.stop(0);
    };
    const auto start = Clock::now();
    loop.scheduleRepeating(300ms, record);
    while (Clock::now() - start < 1500us) {
    }
    loop.scheduleRepeating(300ms, record);
    if (Clock::now() - start > 3ms) continue;
    ASSERT_EQ(loop.run(), 0);
    ASSERT_EQ(sleeps.size(), 2u);
    ++counted;
    if (sleeps[1] == sleeps[0]) return;
  }
  if (counted == 0) GTEST_SKIP() << "the machine is too busy to schedule two timers 1.5 ms apart";
  FAIL() << "the two timers never shared a wakeup in " << counted << " attempts";
}

// The samplers' timers, scheduled one after the other, run in one turn of the
// loop: not one turn (and one look at every source) each. A timer of the same
// interval due later than the loop's accuracy keeps its own time.
TEST(EventLoopTest, TimersOfOneIntervalDueTogetherRunInOneTurnOfTheLoop) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  stopAfter(loop, 10s);
  struct Fire {
    std::uint64_t turn;
    Clock::duration afterScheduling;
  };
  std::vector<std::vector<Fire>> fires(3);
  std::vector<Clock::time_point> scheduled;
  const auto schedule = [&](std::size_t timer) {
    scheduled.push_back(Clock::now());
    loop.scheduleRepeating(100ms, [&, timer] {
      std::uint64_t turn = 0;
      sd_event_get_iteration(loop.event(), &turn);
      fires[timer].push_back({turn, Clock::now() - scheduled[timer]});
      if (fires[2].size() == 3) loop.stop(0);
    });
  };
  schedule(0);
  schedule(1);
  std::this_thread::sleep_for(50ms);
  schedule(2);
  ASSERT_EQ(loop.run(), 0);
  ASSERT_GE(fires[1].size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(fires[0][k].turn, fires[1][k].turn) << "fire " << k + 1;
    EXPECT_NE(fires[2][k].turn, fires[1][k].turn) << "fire " << k + 1;
    for (const auto& timer : fires) EXPECT_GE(timer[k].afterScheduling, 100ms * (k + 1)) << "fire " << k + 1;
  }
}

TEST(EventLoopTest, RunReturnsTheStatusGivenToStop) {
  for (const int status : {0, 3}) {
    const auto opened = EventLoop::open();
    ASSERT_TRUE(opened);
    EventLoop& loop = *opened;
    loop.scheduleRepeating(10ms, [&loop, status] { loop.stop(status); });
    EXPECT_EQ(loop.run(), status);
  }
}

TEST(EventLoopTest, TimerHoldsItsActionUntilTheLoopEnds) {
  std::weak_ptr<int> target;
  {
    const auto opened = EventLoop::open();
    ASSERT_TRUE(opened);
    EventLoop& loop = *opened;
    auto owned = std::make_shared<int>(0);
    target = owned;
    loop.scheduleRepeating(10ms, [owned, &loop] {
      if (++*owned == 3) loop.stop(0);
    });
    owned.reset();
    EXPECT_FALSE(target.expired());
    ASSERT_EQ(loop.run(), 0);
    EXPECT_EQ(*target.lock(), 3);
  }
  EXPECT_TRUE(target.expired());
}

// An exception in a timer's action must not cross sd-event's C frames: it is
// said on standard error, and the loop and the timer go on.
TEST(EventLoopTest, AnActionThatThrowsIsReportedAndTheTimerFiresAgain) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  stopAfter(loop, 10s);
  int fires = 0;
  loop.scheduleRepeating(20ms, [&] {
    if (++fires == 1) throw std::runtime_error("the sample went wrong");
    loop.stop(0);
  });
  ::testing::internal::CaptureStderr();
  const int status = loop.run();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fires, 2);
  EXPECT_EQ(errors, "velmora: a timer's action failed: the sample went wrong\n");
}

class TerminationSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalTest, EndsTheLoopCleanly) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  stopAfter(loop, 10s);
  int ticks = 0;
  loop.scheduleRepeating(20ms, [&] {
    if (++ticks == 2) kill(getpid(), GetParam());
  });
  EXPECT_EQ(loop.run(), 0);
  EXPECT_GE(ticks, 2);
}

TEST_P(TerminationSignalTest, CanBeGivenAnotherAction) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  stopAfter(loop, 10s);
  int heard = 0;
  loop.onTerminationSignal([&] {
    ++heard;
    loop.stop(5);
  });
  loop.scheduleRepeating(20ms, [] { kill(getpid(), GetParam()); });
  EXPECT_EQ(loop.run(), 5);
  EXPECT_EQ(heard, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace velmora::linux_platform
