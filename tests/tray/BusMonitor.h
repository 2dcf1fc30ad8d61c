#pragma once

#include <map>
#include <string>

#include "platform/linux/SdHandles.h"

namespace velmora::testing {

// Counts the calls one connection makes to the bus daemon, watching the
// session bus as dbus-monitor does: a bound on the work a peer costs, without
// timing anything.
class BusMonitor {
 public:
  // Watches `sender`'s calls from now on; throws when the bus refuses.
  explicit BusMonitor(const std::string& sender);
  BusMonitor(const BusMonitor&) = delete;
  BusMonitor& operator=(const BusMonitor&) = delete;

  // The calls to the daemon's `member` seen so far: every one `sender` made
  // before this call reached the daemon is counted.
  int calls(const std::string& member);

 private:
  // Reads the bus's copies up to the mark the monitor's own host connection sets now.
  void catchUp();

  linux_platform::BusConnection monitor_;
  linux_platform::BusConnection marker_;
  std::map<std::string, int> calls_;
  int marksSent_ = 0;
  int marksSeen_ = 0;
};

}  // namespace velmora::testing
