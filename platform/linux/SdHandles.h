#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <memory>

namespace velmora::linux_platform {

// Owning handles for sd-bus and sd-event objects, released with their unref call.
template <auto release>
struct Released {
  template <class T>
  void operator()(T* object) const {
    release(object);
  }
};
using BusSlot = std::unique_ptr<sd_bus_slot, Released<sd_bus_slot_unref>>;
using EventSource = std::unique_ptr<sd_event_source, Released<sd_event_source_disable_unref>>;
using EventLoopRef = std::unique_ptr<sd_event, Released<sd_event_unref>>;
using BusRef = std::unique_ptr<sd_bus, Released<sd_bus_unref>>;
// A connection this process opened, flushed before it is closed.
using BusConnection = std::unique_ptr<sd_bus, Released<sd_bus_flush_close_unref>>;
using BusMessage = std::unique_ptr<sd_bus_message, Released<sd_bus_message_unref>>;

}  // namespace velmora::linux_platform
