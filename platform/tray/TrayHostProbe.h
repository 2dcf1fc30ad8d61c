#pragma once

#include <systemd/sd-bus.h>

namespace velmora::linux_platform {

// Whether a panel's StatusNotifierWatcher is on the bus now. Kept apart from
// the tray itself so the program can ask before it loads the tray's module.
class TrayHostProbe {
 public:
  static bool watcherPresent(sd_bus* bus);
};

}  // namespace velmora::linux_platform
