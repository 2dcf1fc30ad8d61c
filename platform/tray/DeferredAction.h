#pragma once

#include <systemd/sd-event.h>

#include <functional>

#include "platform/linux/SdHandles.h"

namespace velmora::tray {

// Runs an action once on the next loop iteration, however often it was
// scheduled before that: many model changes in one pass give one refresh.
class DeferredAction {
 public:
  DeferredAction(sd_event* event, std::function<void()> action);
  DeferredAction(const DeferredAction&) = delete;
  DeferredAction& operator=(const DeferredAction&) = delete;

  void schedule();

 private:
  static int dispatch(sd_event_source* source, void* userdata);

  std::function<void()> action_;
  linux_platform::EventSource source_;
};

}  // namespace velmora::tray
