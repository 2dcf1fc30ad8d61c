#include "state/Observable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Records every call as "name:new/previous".
struct Recorder {
  std::vector<std::string> calls;
  Observable<int>::Subscriber subscriber(std::string name) {
    return [this, name](int newValue, int previous) {
      calls.push_back(name + ":" + std::to_string(newValue) + "/" + std::to_string(previous));
    };
  }
};

using Calls = std::vector<std::string>;

TEST(ObservableTest, SubscribingCallsNothingAndTheNextWriteCallsWithNewAndPrevious) {
  Observable<int> cell(1);
  Recorder rec;
  cell.subscribe(std::make_shared<int>(), rec.subscriber("a"));
  EXPECT_TRUE(rec.calls.empty());
  cell.setValue(2);
  EXPECT_EQ(rec.calls, Calls{"a:2/1"});
  EXPECT_EQ(cell.value(), 2);
}

TEST(ObservableTest, WritingTheSameValueNotifiesAgain) {
  Observable<int> cell(5);
  Recorder rec;
  cell.subscribe(std::make_shared<int>(), rec.subscriber("a"));
  cell.setValue(5);
  cell.setValue(5);
  EXPECT_EQ(rec.calls, (Calls{"a:5/5", "a:5/5"}));
}

TEST(ObservableTest, CellWithoutSubscriptionsStoresWrites) {
  Observable<float> cell(0.0f);
  cell.setValue(0.25f);
  EXPECT_EQ(cell.value(), 0.25f);
}

TEST(ObservableTest, SubscribersRunInSubscriptionOrderAndDuplicatesRunTwice) {
  Observable<int> cell(0);
  Recorder rec;
  auto observer = std::make_shared<int>();
  cell.subscribe(observer, rec.subscriber("first"));
  cell.subscribe(std::make_shared<int>(), rec.subscriber("second"));
  cell.subscribe(observer, rec.subscriber("first"));
  cell.setValue(7);
  EXPECT_EQ(rec.calls, (Calls{"first:7/0", "second:7/0", "first:7/0"}));
}

TEST(ObservableTest, SubscriptionMadeDuringAPassWaitsForTheNextWrite) {
  Observable<int> cell(0);
  Recorder rec;
  bool subscribed = false;
  cell.subscribe(std::make_shared<int>(), [&](int, int) {
    if (subscribed) return;
    subscribed = true;
    // Enough appends to move the list's storage while the pass is still on it.
    for (int i = 0; i < 64; ++i) cell.subscribe(std::make_shared<int>(), [](int, int) {});
    cell.subscribe(std::make_shared<int>(), rec.subscriber("late"));
  });
  cell.subscribe(std::make_shared<int>(), rec.subscriber("early"));

  cell.setValue(1);
  EXPECT_EQ(rec.calls, Calls{"early:1/0"});
  cell.setValue(2);
  EXPECT_EQ(rec.calls, (Calls{"early:1/0", "early:2/1", "late:2/1"}));
}

TEST(ObservableTest, NestedWriteOfTheSameCellRunsFirstAndLaterSubscribersSeeItsValue) {
  Observable<int> cell(0);
  Recorder rec;
  cell.subscribe(std::make_shared<int>(), rec.subscriber("a"));
  cell.subscribe(std::make_shared<int>(), [&](int newValue, int) {
    if (newValue == 1) cell.setValue(10);
  });
  cell.subscribe(std::make_shared<int>(), rec.subscriber("c"));

  cell.setValue(1);
  // Inner pass (previous 1) completes before the outer pass reaches "c", which
  // then gets the inner value as new and the outer previous value.
  EXPECT_EQ(rec.calls, (Calls{"a:1/0", "a:10/1", "c:10/1", "c:10/0"}));
  EXPECT_EQ(cell.value(), 10);
}

TEST(ObservableTest, SubscriptionKeepsItsObserverAliveAndCalled) {
  Observable<bool> cell(false);
  auto observer = std::make_shared<std::vector<bool>>();
  std::weak_ptr<std::vector<bool>> watch = observer;
  auto* seen = observer.get();
  cell.subscribe(observer, [seen](bool newValue, bool) { seen->push_back(newValue); });
  observer.reset();

  ASSERT_FALSE(watch.expired());
  cell.setValue(true);
  cell.setValue(false);
  EXPECT_EQ(*watch.lock(), (std::vector<bool>{true, false}));
}

TEST(ObservableTest, DestroyingTheCellReleasesItsObservers) {
  std::weak_ptr<int> watch;
  {
    Observable<std::int8_t> cell(3);
    auto observer = std::make_shared<int>();
    watch = observer;
    cell.subscribe(std::move(observer), [](std::int8_t, std::int8_t) {});
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace velmora
