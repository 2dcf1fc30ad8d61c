#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <string>

#include "platform/linux/SdHandles.h"

namespace velmora::linux_platform {

// Follows a well-known name on the bus by the bus's own word alone (its answer
// to GetNameOwner, then its NameOwnerChanged signals; forged ones change
// nothing), so a signal can be checked against the name's true owner.
// `changed` runs with true each time the name gets a new owner (the first
// answer finding one included) and with false each time it loses its owner.
class NameOwnerWatch {
 public:
  NameOwnerWatch(sd_bus* bus, const std::string& name, std::function<void(bool owned)> changed);
  NameOwnerWatch(const NameOwnerWatch&) = delete;
  NameOwnerWatch& operator=(const NameOwnerWatch&) = delete;

  // The unique name of the owner; empty while there is none, or not yet known.
  const std::string& owner() const { return owner_; }
  // Whether `message` comes from the name's owner.
  bool sentByOwner(sd_bus_message* message) const;

 private:
  static int ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error* error) noexcept;
  static int ownerAnswered(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  void adopt(std::string owner);

  std::string name_;
  std::function<void(bool)> changed_;
  std::string owner_;
  BusSlot match_;
  BusSlot ownerQuery_;
};

}  // namespace velmora::linux_platform
