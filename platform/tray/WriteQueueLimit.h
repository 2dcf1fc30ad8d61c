#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <cstdint>

#include "platform/linux/SdHandles.h"

namespace velmora::tray {

// Keeps what waits to be sent on the tray's bus connection small. A peer that
// sends calls and never reads the answers fills the bus's buffers, and the
// bus then stops taking this connection's messages: every answer made after
// that would wait in this process, as many as the peer cares to ask for.
// While more than a few messages wait, calls that want an answer are left
// unanswered (their callers time out, as they would have waited behind the
// queue anyway); once
// the queue has drained, the memory the burst took is given back to the system.
class WriteQueueLimit {
 public:
  // Messages that may wait to be sent before calls go unanswered: a few
  // passes' worth of answers and signals, each at most one set of pixmaps.
  static constexpr std::uint64_t maxQueued = 64;

  WriteQueueLimit(sd_bus* bus, sd_event* event);
  WriteQueueLimit(const WriteQueueLimit&) = delete;
  WriteQueueLimit& operator=(const WriteQueueLimit&) = delete;

 private:
  static int filter(sd_bus_message* message, void* userdata, sd_bus_error* error) noexcept;
  static int afterPass(sd_event_source* source, void* userdata) noexcept;
  // The filter's work: 1 when `message` is left unanswered.
  int limit(sd_bus_message* message);
  std::uint64_t queued() const;

  sd_bus* bus_;
  linux_platform::BusSlot filter_;
  linux_platform::EventSource drained_;
  bool said_ = false;
};

}  // namespace velmora::tray
