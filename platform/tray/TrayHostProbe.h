#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <cstddef>
#include <string>

namespace velmora::tray {

// The bus name a panel's StatusNotifierWatcher owns: items register with it,
// and whoever owns it is the tray host.
inline constexpr const char* statusNotifierWatcher = "org.kde.StatusNotifierWatcher";

// The bus name of the `n`th item (from 1) of process `pid`, as the protocol
// names items; how a second start tells that the running one is in the tray.
inline std::string statusNotifierItemName(pid_t pid, std::size_t n) {
  return "org.kde.StatusNotifierItem-" + std::to_string(pid) + "-" + std::to_string(n);
}

// Whether a panel's StatusNotifierWatcher is on the bus now, which the program
// asks before it chooses the tray.
class TrayHostProbe {
 public:
  static bool watcherPresent(sd_bus* bus);
};

}  // namespace velmora::tray
