#pragma once

#include <systemd/sd-bus.h>

#include <string>

#include "platform/linux/SdHandles.h"

namespace velmora::linux_platform {

// One desktop notification, shown through the session's notification server
// when one is on the bus at that moment; without a server nothing is shown and
// nothing is started. Never waits for the server.
class DesktopNotifier {
 public:
  static constexpr const char* serverName = "org.freedesktop.Notifications";

  explicit DesktopNotifier(sd_bus* bus) : bus_(bus) {}
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void notifyIfServed(std::string summary, std::string body);

 private:
  static int serverAnswered(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  static int notified(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  void notify();

  sd_bus* bus_;
  std::string summary_;
  std::string body_;
  BusSlot pendingCall_;
};

}  // namespace velmora::linux_platform
