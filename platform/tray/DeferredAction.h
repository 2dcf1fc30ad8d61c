#pragma once

#include <systemd/sd-event.h>

#include <chrono>
#include <functional>

#include "platform/linux/SdHandles.h"

namespace velmora::tray {

// Runs an action once on the next loop iteration, however often it was
// scheduled before that: many model changes in one pass give one refresh.
// With a delay, the action runs that long after the first schedule instead,
// once for everything scheduled meanwhile: changes that trickle in over a few
// passes (a burst of bus signals) give one run too.
class DeferredAction {
 public:
  DeferredAction(sd_event* event, std::function<void()> action,
                 std::chrono::microseconds delay = std::chrono::microseconds::zero());
  DeferredAction(const DeferredAction&) = delete;
  DeferredAction& operator=(const DeferredAction&) = delete;

  void schedule();

 private:
  static int dispatch(sd_event_source* source, void* userdata) noexcept;
  static int expire(sd_event_source* source, std::uint64_t usec, void* userdata) noexcept;

  std::function<void()> action_;
  std::chrono::microseconds delay_;
  linux_platform::EventSource source_;
};

}  // namespace velmora::tray
