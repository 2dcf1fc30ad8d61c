#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/services/RunLoop.h"

namespace velmora::fakes {

// A run loop whose clock only moves when the test says so.
class ManualRunLoop : public platform::RunLoop {
 public:
  using Ms = std::chrono::milliseconds;

  class ManualTimer : public platform::Timer {
   public:
    ManualTimer(Ms interval, Ms next, std::function<void()> action)
        : interval_(interval), next_(next), action_(std::move(action)) {}
    Ms interval() const override { return interval_; }
    Ms interval_;
    Ms next_;
    std::function<void()> action_;
  };

  platform::Timer& scheduleRepeating(Ms interval, std::function<void()> action) override {
    timers_.push_back(std::make_unique<ManualTimer>(interval, now_ + interval, std::move(action)));
    return *timers_.back();
  }
  int run() override { return status_; }
  void stop(int status) override {
    stopped_ = true;
    status_ = status;
  }

  // Moves the clock forward, firing every timer that falls due on the way, in time order.
  void advance(Ms by) {
    const Ms end = now_ + by;
    for (;;) {
      ManualTimer* due = nullptr;
      for (auto& t : timers_)
        if (t->next_ <= end && (!due || t->next_ < due->next_)) due = t.get();
      if (!due) break;
      now_ = due->next_;
      due->next_ += due->interval_;
      due->action_();
    }
    now_ = end;
  }

  Ms now() const { return now_; }
  std::size_t timerCount() const { return timers_.size(); }
  const ManualTimer& timer(std::size_t i) const { return *timers_.at(i); }
  bool stopped() const { return stopped_; }

 private:
  Ms now_{0};
  std::vector<std::unique_ptr<ManualTimer>> timers_;
  bool stopped_ = false;
  int status_ = 0;
};

}  // namespace velmora::fakes
