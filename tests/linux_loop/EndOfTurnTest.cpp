#include "platform/linux/loop/EndOfTurn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/loop/EventLoop.h"

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;
using Runs = EndOfTurn::Runs;

// What ran, in which turn of the loop.
struct Step {
  std::uint64_t turn;
  std::string what;
  bool operator==(const Step&) const = default;
};

class EndOfTurnTest : public ::testing::Test {
 protected:
  EndOfTurnTest() : opened(EventLoop::open()), loop(*opened) {
    // A guard against a loop that would run on.
    loop.scheduleRepeating(10s, [this] {
      record("guard");
      loop.stop(99);
    });
  }
  void record(const std::string& what) {
    std::uint64_t turn = 0;
    sd_event_get_iteration(loop.event(), &turn);
    steps.push_back({turn, what});
  }
  // The steps of `turn`, by name.
  std::vector<std::string> stepsOf(std::uint64_t turn) const {
    std::vector<std::string> names;
    for (const Step& step : steps)
      if (step.turn == turn) names.push_back(step.what);
    return names;
  }

  std::unique_ptr<EventLoop> opened;
  EventLoop& loop;
  std::vector<Step> steps;
};

// A timer's samples ask for one redraw however often they change the figures;
// it comes in the timer's own turn, and the flush of what it drew after it.
TEST_F(EndOfTurnTest, WorkAskedForInATurnRunsOnceInThatTurnBeforeWhatRunsEveryTurn) {
  int fires = 0;
  EndOfTurn flush(
      loop, [this] { record("flush"); }, Runs::EveryTurn);
  EndOfTurn redraw(loop, [this] { record("redraw"); });
  loop.scheduleRepeating(20ms, [&] {
    record("timer");
    for (int k = 0; k < 3; ++k) redraw.schedule();
    if (++fires == 3) loop.stop(0);
  });
  ASSERT_EQ(loop.run(), 0);
  int checked = 0;
  for (const Step& step : steps) {
    if (step.what != "timer") continue;
    EXPECT_EQ(stepsOf(step.turn), (std::vector<std::string>{"timer", "redraw", "flush"})) << "turn " << step.turn;
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

// What runs every turn may ask for work (an exposed window to draw): it is
// done in the same turn, and what runs every turn runs again after it.
TEST_F(EndOfTurnTest, WorkAskedForAtTheEndOfATurnIsDoneBeforeTheLoopWaits) {
  bool exposed = false;
  EndOfTurn redraw(loop, [this] { record("redraw"); });
  EndOfTurn drain(
      loop,
      [&] {
        record("drain");
        if (exposed) return;
        exposed = true;
        redraw.schedule();
      },
      Runs::EveryTurn);
  loop.scheduleRepeating(20ms, [&] {
    record("timer");
    loop.stop(0);
  });
  ASSERT_EQ(loop.run(), 0);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(stepsOf(steps.front().turn), (std::vector<std::string>{"drain", "redraw", "drain"}));
}

// Asked for before the loop runs, the work is done before the loop first
// waits, not when some event comes.
TEST_F(EndOfTurnTest, WorkAskedForBeforeTheLoopRunsIsDoneAtOnce) {
  EndOfTurn start(loop, [this] {
    record("start");
    loop.stop(0);
  });
  start.schedule();
  EXPECT_EQ(loop.run(), 0);
  EXPECT_EQ(steps, (std::vector<Step>{{0, "start"}}));
}

// Work may make and end others while a turn ends: one ended before its
// turn's end does not run, one made and asked for then runs in that turn.
TEST_F(EndOfTurnTest, OnesMadeOrEndedWhileATurnEndsRunOrNotAsAsked) {
  std::unique_ptr<EndOfTurn> ended, made;
  EndOfTurn first(loop, [&] {
    record("first");
    ended.reset();
    made = std::make_unique<EndOfTurn>(loop, [this] {
      record("made");
      loop.stop(0);
    });
    made->schedule();
  });
  // Made after the first, so it would run after it.
  ended = std::make_unique<EndOfTurn>(loop, [this] { record("ended"); });
  loop.scheduleRepeating(20ms, [&] {
    if (!steps.empty()) return;
    record("timer");
    first.schedule();
    ended->schedule();
  });
  ASSERT_EQ(loop.run(), 0);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(stepsOf(steps.front().turn), (std::vector<std::string>{"timer", "first", "made"}));
}

}  // namespace
}  // namespace velmora::linux_platform
