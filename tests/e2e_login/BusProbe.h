#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/SdHandles.h"

namespace velmora::testing {

// The test's own connection to the session bus: asks who owns a name, pings
// peers and records every notification signal that passes the bus.
class BusProbe {
 public:
  struct Notification {
    std::string name;
    std::string object;
    std::string sender;
  };

  BusProbe();
  BusProbe(const BusProbe&) = delete;
  BusProbe& operator=(const BusProbe&) = delete;

  // The unique name owning `name`, if any.
  std::optional<std::string> nameOwner(const std::string& name);
  // The PID of the process owning `name`, if any.
  std::optional<pid_t> processOwning(const std::string& name);
  // A round trip to `destination`: true once it answered. A peer answers only when
  // it has handled every message that reached it before.
  bool ping(const std::string& destination);

  // Every notification seen so far, after reading what has arrived.
  const std::vector<Notification>& notifications();
  // Reads from the bus until `condition` holds or `timeout` passes.
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

 private:
  static int onNotification(sd_bus_message* message, void* self, sd_bus_error* error);
  void dispatchPending();

  // Released in the reverse order: the match, then the bus.
  linux_platform::BusConnection bus_;
  linux_platform::BusSlot match_;
  std::vector<Notification> notifications_;
};

}  // namespace velmora::testing
