#include "platform/linux/loop/EndOfTurn.h"

#include <utility>

#include "platform/linux/CallbackGuard.h"
#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

EndOfTurn::EndOfTurn(sd_event* event, std::function<void()> action) : action_(std::move(action)) {
  if (!event) return;
  sd_event_source* source = nullptr;
  if (const int r = sd_event_add_defer(event, &source, onDefer, this); r < 0) {
    platform::reportErrno(r, "cannot add a deferred action to the main loop; it runs at once each time");
    return;
  }
  source_.reset(source);
  sd_event_source_set_enabled(source, SD_EVENT_OFF);
}

void EndOfTurn::schedule() {
  // Enabled once, it runs on the loop's next turn and then turns itself off.
  if (source_ && sd_event_source_set_enabled(source_.get(), SD_EVENT_ONESHOT) >= 0) return;
  action_();
}

int EndOfTurn::onDefer(sd_event_source*, void* self) noexcept {
  return guarded("a deferred action", [self] { static_cast<EndOfTurn*>(self)->action_(); });
}

}  // namespace velmora::linux_platform
