#pragma once

#include <systemd/sd-bus.h>

#include <memory>

namespace velmora::linux_platform {

// Owning handles for sd-bus objects, released with their unref call.
struct BusMessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct BusSlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using BusMessagePtr = std::unique_ptr<sd_bus_message, BusMessageUnref>;
using BusSlotPtr = std::unique_ptr<sd_bus_slot, BusSlotUnref>;

}  // namespace velmora::linux_platform
