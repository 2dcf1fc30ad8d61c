#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/tray/TrayHost.h"
#include "tests/tray/TrayPeers.h"

namespace velmora::testing {

// A desktop's panel side for tests of the real Velmora on the session bus: the
// test watcher (and, when a test asks, the test portal), a host that talks to
// items as a panel does (made by the test once its bus is up), and the Velmora
// whose item they show. end() stops them, Velmora first.
class PanelSession : public TrayPeers {
 public:
  PanelSession(std::string watcherProgram, std::string velmoraProgram, std::string portalProgram = {});
  ~PanelSession() { end(); }

  // Starts the watcher as the panel `panel` and waits until it owns the watcher's name.
  ::testing::AssertionResult startWatcher(const std::string& panel = "waybar") {
    return TrayPeers::startWatcher(*host, panel);
  }
  // Starts Velmora and waits until its item is on the bus.
  ::testing::AssertionResult startVelmora();
  void end();

  std::unique_ptr<TrayHost> host;
  std::unique_ptr<ChildProcess> velmora;
  std::string service;  // the item's bus name

 private:
  std::string velmoraProgram_;
};

}  // namespace velmora::testing
