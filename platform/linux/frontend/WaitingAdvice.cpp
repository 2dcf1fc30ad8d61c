#include "platform/linux/frontend/WaitingAdvice.h"

#include <optional>

#include "platform/linux/SdHandles.h"
#include "platform/tray/TrayHostProbe.h"

namespace velmora::linux_platform {

const char* const traysThatShowNoItem =
    "GNOME needs an AppIndicator/StatusNotifierItem extension, Cinnamon xapp-sn-watcher; i3bar, polybar, tint2, "
    "trayer and Budgie 10.7's panel take no such items";

namespace {

// Calls on the bus daemon, which answers at once. A failed one leaves the
// second start's line plain: the advice is a detail, the line is what counts.
BusMessage askBusDaemon(sd_bus* bus, const char* method, const char* argument) {
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, nullptr,
                         &reply, "s", argument) < 0)
    return nullptr;
  return BusMessage(reply);
}

std::optional<std::string> ownerOf(sd_bus* bus, const std::string& name) {
  const BusMessage reply = askBusDaemon(bus, "GetNameOwner", name.c_str());
  const char* owner = nullptr;
  if (!reply || sd_bus_message_read(reply.get(), "s", &owner) < 0) return std::nullopt;
  return owner;
}

// The process of the Velmora owning `identifier` when it only waits for a host.
std::optional<pid_t> waitingVelmora(sd_bus* bus, const std::string& identifier) {
  const auto owner = ownerOf(bus, identifier);
  if (!owner || tray::TrayHostProbe::watcherPresent(bus)) return std::nullopt;
  const BusMessage reply = askBusDaemon(bus, "GetConnectionUnixProcessID", owner->c_str());
  std::uint32_t pid = 0;
  if (!reply || sd_bus_message_read(reply.get(), "u", &pid) < 0 || pid == 0) return std::nullopt;
  // In the tray, not in a terminal bar of its own: its item is on the bus.
  if (ownerOf(bus, tray::statusNotifierItemName(static_cast<pid_t>(pid), 1)) != owner) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::string endItAndRunInATerminal(pid_t pid, std::string_view whom) {
  return "end " + std::string(whom) + " with `kill " + std::to_string(pid) + "`, then run Velmora in a terminal";
}

std::string alreadyRunningLine(sd_bus* bus, const std::string& identifier) {
  const auto waiting = bus ? waitingVelmora(bus, identifier) : std::nullopt;
  if (!waiting) return "Velmora is already running.\n";
  return "Velmora is already running, unseen: it waits for a desktop tray to show it. To see it now, " +
         endItAndRunInATerminal(*waiting, "it") + ".\n";
}

}  // namespace velmora::linux_platform
