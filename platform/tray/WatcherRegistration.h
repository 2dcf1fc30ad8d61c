#pragma once

#include <systemd/sd-bus.h>

#include <string>

#include "platform/linux/SdHandles.h"

namespace velmora::tray {

// Keeps an item registered with the panel's StatusNotifierWatcher: at once,
// and again each time the watcher's name gets a new owner (a panel that
// starts later, or restarts).
class WatcherRegistration {
 public:
  WatcherRegistration(sd_bus* bus, std::string service);
  WatcherRegistration(const WatcherRegistration&) = delete;
  WatcherRegistration& operator=(const WatcherRegistration&) = delete;

 private:
  static int ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error* error) noexcept;
  static int registered(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  void registerItem();

  sd_bus* bus_;
  std::string service_;
  linux_platform::BusSlot match_;
  linux_platform::BusSlot pendingCall_;
};

}  // namespace velmora::tray
