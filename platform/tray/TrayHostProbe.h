#pragma once

#include <systemd/sd-bus.h>

namespace velmora::tray {

// The bus name a panel's StatusNotifierWatcher owns: items register with it,
// and whoever owns it is the tray host.
inline constexpr const char* statusNotifierWatcher = "org.kde.StatusNotifierWatcher";

// Whether a panel's StatusNotifierWatcher is on the bus now. Kept apart from
// the tray itself so the program can ask before it loads the tray's module.
class TrayHostProbe {
 public:
  static bool watcherPresent(sd_bus* bus);
};

}  // namespace velmora::tray
