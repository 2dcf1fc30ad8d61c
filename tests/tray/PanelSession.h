#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/tray/TrayHost.h"

namespace velmora::testing {

// A desktop's panel side for tests of the real Velmora on the session bus: the
// test watcher, a host that talks to items as a panel does (made by the test once
// its bus is up), and the Velmora whose item they show. end() stops them,
// Velmora first.
class PanelSession {
 public:
  PanelSession(std::string watcherProgram, std::string velmoraProgram);
  ~PanelSession() { end(); }

  // Starts the watcher and waits until it owns the watcher's name.
  ::testing::AssertionResult startWatcher();
  // Starts Velmora and waits until its item is on the bus.
  ::testing::AssertionResult startVelmora();
  void end();

  std::unique_ptr<TrayHost> host;
  std::unique_ptr<ChildProcess> watcher;
  std::unique_ptr<ChildProcess> velmora;
  std::string service;  // the item's bus name

 private:
  std::string watcherProgram_;
  std::string velmoraProgram_;
};

}  // namespace velmora::testing
