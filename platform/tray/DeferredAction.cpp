#include "platform/tray/DeferredAction.h"

#include <ctime>

#include "platform/linux/CallbackGuard.h"
#include "platform/services/ErrorReport.h"

namespace velmora::tray {

DeferredAction::DeferredAction(sd_event* event, std::function<void()> action, std::chrono::microseconds delay)
    : action_(std::move(action)), delay_(delay) {
  if (!event) return;
  sd_event_source* source = nullptr;
  const int r = delay_.count() > 0 ? sd_event_add_time_relative(event, &source, CLOCK_MONOTONIC, delay_.count(), 0,
                                                                &DeferredAction::expire, this)
                                   : sd_event_add_defer(event, &source, &DeferredAction::dispatch, this);
  if (r < 0) {
    platform::reportErrno(r, "cannot defer the tray's work; each change is handled at once");
  } else {
    source_.reset(source);
    // After everything else that is due: timers that fire together change the
    // model one after another, and the action then runs once for all of them.
    sd_event_source_set_priority(source, SD_EVENT_PRIORITY_IDLE);
    sd_event_source_set_enabled(source, SD_EVENT_OFF);
  }
}

void DeferredAction::schedule() {
  if (source_) {
    int enabled = 0;
    // A delayed run already due keeps its time: the burst is measured from its start.
    if (delay_.count() > 0 && sd_event_source_get_enabled(source_.get(), &enabled) >= 0 && enabled) return;
    if (delay_.count() == 0 || sd_event_source_set_time_relative(source_.get(), delay_.count()) >= 0)
      if (sd_event_source_set_enabled(source_.get(), SD_EVENT_ONESHOT) >= 0) return;
  }
  // Without a loop to defer to, the work is done at once rather than never.
  action_();
}

int DeferredAction::dispatch(sd_event_source*, void* userdata) noexcept {
  return linux_platform::guarded("the tray's deferred work",
                                 [userdata] { static_cast<DeferredAction*>(userdata)->action_(); });
}

int DeferredAction::expire(sd_event_source* source, std::uint64_t, void* userdata) noexcept {
  return dispatch(source, userdata);
}

}  // namespace velmora::tray
