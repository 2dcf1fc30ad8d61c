#include "platform/linux/bus/NameOwnerWatch.h"

#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/bus/NameOwnerMatch.h"

namespace velmora::linux_platform {

NameOwnerWatch::NameOwnerWatch(sd_bus* bus, const std::string& name, std::function<void(bool owned)> changed)
    : changed_(std::move(changed)) {
  if (!bus) return;
  const std::string match = nameOwnerChangedMatch(name);
  sd_bus_slot* slot = nullptr;
  // Asynchronous: the bus takes the match in order with later calls, and nothing waits.
  const int r = sd_bus_add_match_async(bus, &slot, match.c_str(), &NameOwnerWatch::ownerChanged, nullptr, this);
  if (r < 0)
    reportBusErrno(bus, r, "cannot follow the owner of " + name + " on the session bus");
  else
    match_.reset(slot);
}

int NameOwnerWatch::ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  static_cast<NameOwnerWatch*>(userdata)->changed_(newOwner && *newOwner);
  return 0;
}

}  // namespace velmora::linux_platform
