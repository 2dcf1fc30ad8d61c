#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <string>

#include "platform/linux/SdHandles.h"

namespace velmora::linux_platform {

// Follows a well-known name on the bus: `changed` runs with true each time the
// name gets a new owner and with false each time it loses its owner.
class NameOwnerWatch {
 public:
  NameOwnerWatch(sd_bus* bus, const std::string& name, std::function<void(bool owned)> changed);
  NameOwnerWatch(const NameOwnerWatch&) = delete;
  NameOwnerWatch& operator=(const NameOwnerWatch&) = delete;

 private:
  static int ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error* error);

  std::function<void(bool)> changed_;
  BusSlot match_;
};

}  // namespace velmora::linux_platform
