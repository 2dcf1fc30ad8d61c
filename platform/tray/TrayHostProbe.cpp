#include "platform/tray/TrayHostProbe.h"

#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/BusFailure.h"

namespace velmora::tray {

bool TrayHostProbe::watcherPresent(sd_bus* bus) {
  if (!bus) return false;
  sd_bus_message* reply = nullptr;
  if (const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "NameHasOwner", nullptr, &reply, "s", statusNotifierWatcher);
      r < 0) {
    linux_platform::reportBusErrno(bus, r, "cannot ask the session bus whether a tray host is running");
    return false;
  }
  linux_platform::BusMessage owned(reply);
  int hasOwner = 0;
  return sd_bus_message_read(reply, "b", &hasOwner) >= 0 && hasOwner;
}

}  // namespace velmora::tray
