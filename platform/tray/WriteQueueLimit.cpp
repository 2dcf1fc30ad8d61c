#include "platform/tray/WriteQueueLimit.h"

#include <malloc.h>

#include "platform/linux/CallbackGuard.h"
#include "platform/services/ErrorReport.h"

namespace velmora::tray {

WriteQueueLimit::WriteQueueLimit(sd_bus* bus, sd_event* event) : bus_(bus) {
  if (!bus_ || !event) return;
  sd_event_source* source = nullptr;
  // Runs after each loop pass in which anything ran, while calls go unanswered.
  if (const int r = sd_event_add_post(event, &source, &WriteQueueLimit::afterPass, this); r < 0) {
    platform::reportErrno(r, "cannot bound what waits to be sent on the session bus");
    return;
  }
  drained_.reset(source);
  sd_event_source_set_enabled(source, SD_EVENT_OFF);
  sd_bus_slot* slot = nullptr;
  if (const int r = sd_bus_add_filter(bus_, &slot, &WriteQueueLimit::filter, this); r < 0) {
    platform::reportErrno(r, "cannot bound what waits to be sent on the session bus");
    return;
  }
  filter_.reset(slot);
}

std::uint64_t WriteQueueLimit::queued() const {
  std::uint64_t count = 0;
  return sd_bus_get_n_queued_write(bus_, &count) >= 0 ? count : 0;
}

int WriteQueueLimit::filter(sd_bus_message* message, void* userdata, sd_bus_error*) noexcept {
  // A failure lets the message through (0), as if there were no limit.
  return linux_platform::guarded(
      "bounding the session bus's queue", [&] { return static_cast<WriteQueueLimit*>(userdata)->limit(message); }, 0);
}

int WriteQueueLimit::limit(sd_bus_message* message) {
  // Signals, the answers to this process's own calls, and calls that want no
  // answer still come through: none of them adds an answer to the queue.
  if (!sd_bus_message_is_method_call(message, nullptr, nullptr) || sd_bus_message_get_expect_reply(message) <= 0 ||
      queued() < maxQueued)
    return 0;
  if (!said_) {
    said_ = true;
    platform::reportError(
        "the session bus is not taking Velmora's messages (a program is not reading its answers); calls to the "
        "tray item go unanswered until it does");
  }
  sd_event_source_set_enabled(drained_.get(), SD_EVENT_ON);
  // Handled: no answer is made, none waits.
  return 1;
}

int WriteQueueLimit::afterPass(sd_event_source* source, void* userdata) noexcept {
  auto* self = static_cast<WriteQueueLimit*>(userdata);
  if (self->queued() > 0) return 0;
  sd_event_source_set_enabled(source, SD_EVENT_OFF);
  // The answers that waited were freed into the allocator's free lists, which
  // keep them otherwise: the program would stay at its peak size for good.
  malloc_trim(0);
  return 0;
}

}  // namespace velmora::tray
