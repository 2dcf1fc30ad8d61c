#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <memory>

namespace velmora::linux_platform {

// Owning handles for sd-bus and sd-event objects, released with their unref call.
struct BusSlotRelease {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using BusSlot = std::unique_ptr<sd_bus_slot, BusSlotRelease>;

struct EventSourceRelease {
  void operator()(sd_event_source* source) const { sd_event_source_disable_unref(source); }
};
using EventSource = std::unique_ptr<sd_event_source, EventSourceRelease>;

struct EventRelease {
  void operator()(sd_event* event) const { sd_event_unref(event); }
};
using EventLoopRef = std::unique_ptr<sd_event, EventRelease>;

struct BusRelease {
  void operator()(sd_bus* bus) const { sd_bus_unref(bus); }
};
using BusRef = std::unique_ptr<sd_bus, BusRelease>;

struct BusMessageRelease {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusMessage = std::unique_ptr<sd_bus_message, BusMessageRelease>;

}  // namespace velmora::linux_platform
