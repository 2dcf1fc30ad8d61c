#pragma once

#include <chrono>
#include <functional>

namespace velmora::platform {

// A repeating timer owned by its run loop. The action (and whatever it captures,
// typically the timer's target) lives as long as the timer.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual std::chrono::milliseconds interval() const = 0;
};

// The program's one main loop.
class RunLoop {
 public:
  virtual ~RunLoop() = default;
  // Schedules `action` every `interval`, first one interval from now; the next fire
  // time is counted from the previous scheduled one, so the period does not drift.
  // The returned timer stays valid until the loop is destroyed.
  virtual Timer& scheduleRepeating(std::chrono::milliseconds interval, std::function<void()> action) = 0;
  // Runs until stop() is called; returns the exit status given to stop().
  virtual int run() = 0;
  virtual void stop(int status) = 0;
};

}  // namespace velmora::platform
