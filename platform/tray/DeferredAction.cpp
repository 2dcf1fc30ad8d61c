#include "platform/tray/DeferredAction.h"

#include "platform/services/ErrorReport.h"

namespace velmora::tray {

DeferredAction::DeferredAction(sd_event* event, std::function<void()> action) : action_(std::move(action)) {
  if (!event) return;
  sd_event_source* source = nullptr;
  if (const int r = sd_event_add_defer(event, &source, &DeferredAction::dispatch, this); r < 0) {
    platform::reportErrno(r, "cannot defer the tray's redraws; each change redraws at once");
  } else {
    source_.reset(source);
    // After everything else that is due: timers that fire together change the
    // model one after another, and the action then runs once for all of them.
    sd_event_source_set_priority(source, SD_EVENT_PRIORITY_IDLE);
    sd_event_source_set_enabled(source, SD_EVENT_OFF);
  }
}

void DeferredAction::schedule() {
  // Without a loop to defer to, the work is done at once rather than never.
  if (!source_ || sd_event_source_set_enabled(source_.get(), SD_EVENT_ONESHOT) < 0) action_();
}

int DeferredAction::dispatch(sd_event_source*, void* userdata) {
  static_cast<DeferredAction*>(userdata)->action_();
  return 0;
}

}  // namespace velmora::tray
