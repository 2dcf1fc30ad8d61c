#include "platform/linux/frontend/DesktopNotifier.h"

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/bus/ServiceCall.h"

namespace velmora::linux_platform {

void DesktopNotifier::notifyIfServed(std::string summary, std::string body) {
  if (!bus_) return;
  summary_ = std::move(summary);
  body_ = std::move(body);
  sd_bus_slot* slot = nullptr;
  // Asked first: a call to the server's name would start a server that is only installed.
  const int r =
      sd_bus_call_method_async(bus_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &DesktopNotifier::serverAnswered, this, "s", serverName);
  if (r < 0)
    reportBusErrno(bus_, r, "cannot ask the session bus for a notification server");
  else
    pendingCall_.reset(slot);
}

int DesktopNotifier::serverAnswered(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("finding the notification server", [&] {
    auto& notifier = *static_cast<DesktopNotifier*>(userdata);
    notifier.pendingCall_.reset();
    int served = 0;
    if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "b", &served) >= 0 && served)
      notifier.notify();
  });
}

void DesktopNotifier::notify() {
  sd_bus_slot* slot = nullptr;
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's default)
  // Still only to a server that runs: one that ended since the question is not started again.
  const int r = callRunningService(bus_, &slot, serverName, "/org/freedesktop/Notifications", serverName, "Notify",
                                   &DesktopNotifier::notified, this, "susssasa{sv}i", "Velmora", 0u, "",
                                   summary_.c_str(), body_.c_str(), 0, 0, -1);
  if (r < 0)
    reportBusErrno(bus_, r, "cannot send a desktop notification");
  else
    pendingCall_.reset(slot);
}

int DesktopNotifier::notified(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("sending a desktop notification", [&] {
    auto& notifier = *static_cast<DesktopNotifier*>(userdata);
    notifier.pendingCall_.reset();
    if (const sd_bus_error* error = sd_bus_message_get_error(reply))
      reportBusError(notifier.bus_, std::string("the desktop notification was refused: ") +
                                        (error->message ? error->message : error->name));
  });
}

}  // namespace velmora::linux_platform
