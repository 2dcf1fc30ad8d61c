#include "platform/linux/bus/NameOwnerWatch.h"

#include <utility>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/bus/NameOwnerMatch.h"

namespace velmora::linux_platform {

NameOwnerWatch::NameOwnerWatch(sd_bus* bus, const std::string& name, std::function<void(bool owned)> changed)
    : name_(name), changed_(std::move(changed)) {
  if (!bus) return;
  const std::string match = nameOwnerChangedMatch(name);
  sd_bus_slot* slot = nullptr;
  // Asynchronous: the bus takes the match in order with later calls, and nothing waits.
  if (const int r = sd_bus_add_match_async(bus, &slot, match.c_str(), &NameOwnerWatch::ownerChanged, nullptr, this);
      r < 0) {
    reportBusErrno(bus, r, "cannot follow the owner of " + name + " on the session bus");
    return;
  }
  match_.reset(slot);
  // Asked after the match: the answer and every later change arrive in the order the bus made them.
  slot = nullptr;
  if (const int r =
          sd_bus_call_method_async(bus, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetNameOwner", &NameOwnerWatch::ownerAnswered, this, "s", name.c_str());
      r < 0)
    reportBusErrno(bus, r, "cannot ask the session bus who owns " + name);
  else
    ownerQuery_.reset(slot);
}

bool NameOwnerWatch::sentByOwner(sd_bus_message* message) const {
  const char* sender = sd_bus_message_get_sender(message);
  return sender && !owner_.empty() && owner_ == sender;
}

int NameOwnerWatch::ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("following a name's owner", [&]() -> int {
    auto& watch = *static_cast<NameOwnerWatch*>(userdata);
    const auto change = nameOwnerChange(signal);
    if (!change || change->name != watch.name_) return 0;
    watch.adopt(std::string(change->newOwner));
    return 0;
  });
}

int NameOwnerWatch::ownerAnswered(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("learning a name's owner", [&]() -> int {
    auto& watch = *static_cast<NameOwnerWatch*>(userdata);
    watch.ownerQuery_.reset();
    // An error answer means nobody owns the name.
    const char* owner = nullptr;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "s", &owner) <= 0) return 0;
    watch.adopt(owner);
    return 0;
  });
}

void NameOwnerWatch::adopt(std::string owner) {
  if (owner == owner_) return;
  owner_ = std::move(owner);
  if (changed_) changed_(!owner_.empty());
}

}  // namespace velmora::linux_platform
