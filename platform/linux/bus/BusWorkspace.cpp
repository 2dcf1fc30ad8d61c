#include "platform/linux/bus/BusWorkspace.h"

#include <string_view>

#include "platform/linux/SdHandles.h"
#include "platform/linux/session/DetachedLaunch.h"

namespace velmora::linux_platform {

std::vector<platform::RunningApplication> BusWorkspace::runningApplications() {
  std::vector<platform::RunningApplication> running;
  sd_bus* bus = bus_.get();
  if (!bus) return running;
  sd_bus_message* raw = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                         nullptr, &raw, "") < 0)
    return running;
  const BusMessage reply(raw);
  if (sd_bus_message_enter_container(reply.get(), 'a', "s") <= 0) return running;
  const char* name = nullptr;
  while (sd_bus_message_read(reply.get(), "s", &name) > 0) {
    const std::string_view n(name);
    // Unique connection names (":1.42") and the bus itself are no applications.
    if (n.starts_with(':') || n == "org.freedesktop.DBus") continue;
    running.push_back({std::string(n)});
  }
  return running;
}

bool BusWorkspace::launchApplication(const std::string& path) { return launchDetached(path); }

}  // namespace velmora::linux_platform
