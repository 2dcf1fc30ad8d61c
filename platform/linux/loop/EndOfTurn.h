#pragma once

#include <systemd/sd-event.h>

#include <functional>

#include "platform/linux/SdHandles.h"

namespace velmora::linux_platform {

// Runs an action once after the loop has handled what is in hand, however many
// times it was asked for meanwhile: work asked for by a burst of events (picks
// in one menu request, say) is done once at the end of that turn of the loop.
// Without a loop to run on, schedule() runs the action at once.
class EndOfTurn {
 public:
  EndOfTurn(sd_event* event, std::function<void()> action);
  EndOfTurn(const EndOfTurn&) = delete;
  EndOfTurn& operator=(const EndOfTurn&) = delete;

  void schedule();

 private:
  static int onDefer(sd_event_source* source, void* self) noexcept;

  std::function<void()> action_;
  EventSource source_;
};

}  // namespace velmora::linux_platform
