#include "platform/tray/WatcherRegistration.h"

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/bus/NameOwnerMatch.h"
#include "platform/linux/bus/ServiceCall.h"
#include "platform/services/ErrorReport.h"
#include "platform/tray/TrayHostProbe.h"

namespace velmora::tray {

WatcherRegistration::WatcherRegistration(sd_bus* bus, std::string service) : bus_(bus), service_(std::move(service)) {
  if (!bus_) return;
  // Watch first, then register: the bus handles both in order, so a watcher
  // that appears in between is seen by one or the other. Neither waits.
  const std::string match = linux_platform::nameOwnerChangedMatch(statusNotifierWatcher);
  sd_bus_slot* slot = nullptr;
  if (const int r =
          sd_bus_add_match_async(bus_, &slot, match.c_str(), &WatcherRegistration::ownerChanged, nullptr, this);
      r < 0)
    linux_platform::reportBusErrno(bus_, r,
                                   "cannot follow the tray watcher; a panel started later will not show the item");
  else
    match_.reset(slot);
  registerItem();
}

int WatcherRegistration::ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("following the tray watcher", [&] {
    if (const auto change = linux_platform::nameOwnerChange(signal); change && !change->newOwner.empty())
      static_cast<WatcherRegistration*>(userdata)->registerItem();
  });
}

int WatcherRegistration::registered(sd_bus_message*, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("registering with the tray watcher", [&] {
    // No watcher yet is not an error: its arrival registers the item.
    static_cast<WatcherRegistration*>(userdata)->pendingCall_.reset();
  });
}

void WatcherRegistration::registerItem() {
  sd_bus_slot* slot = nullptr;
  // A watcher that is only installed is not started: a panel brings its own.
  const int r = linux_platform::callRunningService(bus_, &slot, statusNotifierWatcher, "/StatusNotifierWatcher",
                                                   statusNotifierWatcher, "RegisterStatusNotifierItem",
                                                   &WatcherRegistration::registered, this, "s", service_.c_str());
  if (r < 0)
    linux_platform::reportBusErrno(bus_, r, "cannot register the tray item with the watcher");
  else
    pendingCall_.reset(slot);
}

}  // namespace velmora::tray
