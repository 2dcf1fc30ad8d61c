#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/SessionBus.h"
#include "platform/services/NotificationCenter.h"

namespace velmora::linux_platform {

// Notifications travel as the broadcast signal org.velmora.Notifications.Notification
// (name, object) on the session bus and reach every observing process of the user.
//
// An object that is a bus name (a bundle identifier) vouches for the sender: such a
// notification is delivered only when its sender owns that name when the signal
// passes the bus, so no other process can speak for a program.
class BusNotificationCenter : public platform::NotificationCenter {
 public:
  explicit BusNotificationCenter(SessionBus& bus) : bus_(bus) {}
  BusNotificationCenter(const BusNotificationCenter&) = delete;
  BusNotificationCenter& operator=(const BusNotificationCenter&) = delete;

  void postNotification(const std::string& name, const std::string& object) override;
  bool addObserver(std::shared_ptr<void> observer, std::function<void()> callback, const std::string& name,
                   const std::string& object) override;

  static bool isBusName(const std::string& object);

 private:
  struct Registration {
    std::shared_ptr<void> observer;
    std::function<void()> callback;
    std::string name;
    std::string object;
    bool objectIsBusName = false;
    std::string objectOwner;  // unique name of the object's owner; empty while nobody owns it
    BusSlot ownerWatch;
    BusSlot notificationMatch;
  };

  static int onNotification(sd_bus_message* message, void* registration, sd_bus_error* error) noexcept;
  static int onOwnerChanged(sd_bus_message* message, void* registration, sd_bus_error* error) noexcept;
  bool watchOwner(Registration& registration);

  SessionBus& bus_;
  std::list<Registration> registrations_;  // stable addresses: each one is its slots' userdata
};

}  // namespace velmora::linux_platform
