#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/tray/TrayHost.h"

namespace velmora::testing {

// The desktop's programs a tray item talks to, started for tests on the
// private session bus: the panel's watcher (under the panel's program name) and
// the settings portal.
class TrayPeers {
 public:
  TrayPeers(std::string watcherProgram, std::string portalProgram);

  // Starts the test watcher as the panel `panel` (its process name, "waybar",
  // "lxqt-panel", ...) and waits until it owns the watcher's name.
  ::testing::AssertionResult startWatcher(TrayHost& host, const std::string& panel = "waybar");
  // Starts the test portal with `options` and waits until it owns its name.
  ::testing::AssertionResult startPortal(TrayHost& host, const std::vector<std::string>& options = {});
  // Ends the portal, if one runs, and waits until its name is gone.
  void stopPortal(TrayHost& host);

  std::unique_ptr<ChildProcess> watcher;
  std::unique_ptr<ChildProcess> portal;

 private:
  std::string watcherProgram_;
  std::string portalProgram_;
  TempDir programs_;
};

// Starts `argv` and waits until it owns `busName` on `host`'s bus.
::testing::AssertionResult startOwner(TrayHost& host, std::unique_ptr<ChildProcess>& process,
                                      std::vector<std::string> argv, const std::string& busName);

}  // namespace velmora::testing
