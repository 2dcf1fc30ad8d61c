#pragma once

#include <string>

namespace velmora::launcher {

// The notification that makes a waiting login launcher quit: Velmora posts it,
// with its own bundle identifier as the object, when it finds the launcher
// running. Made once, on first use.
inline const std::string& killLauncherNotification() {
  static const std::string name = "killLauncher";
  return name;
}

}  // namespace velmora::launcher
