#pragma once

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <memory>
#include <string>

#include "platform/linux/SdHandles.h"
#include "platform/tray/TrayStatusBar.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/tray/TrayHost.h"
#include "tests/tray/TrayModel.h"
#include "tests/tray/TrayPeers.h"

namespace velmora::testing {

// A private session bus with the test watcher on it (as waybar unless a test
// starts it as another panel), a host to talk to items the way a panel does,
// and a tray in this process whose one item holds a hand-built Velmora model.
class TrayFixture : public ::testing::Test, public TrayPeers {
 protected:
  TrayFixture() : TrayPeers(TRAY_TEST_WATCHER, TRAY_TEST_PORTAL) {}
  void SetUp() override;
  void TearDown() override;

  void startWatcher(const std::string& panel = "waybar");
  void stopWatcher();
  // A tray (and its item with the model) on a fresh connection of this process.
  void makeTray(std::optional<std::string> bundleIdentifier = "org.velmora.Velmora");
  // Runs the loop until a pending refresh reached the host and nothing else is due.
  void settle();

  PrivateSessionBus bus;
  std::unique_ptr<TrayHost> host;
  linux_platform::BusConnection itemBus;
  fakes::FakeBundle bundle;
  std::unique_ptr<tray::TrayStatusBar> tray;
  std::unique_ptr<TrayModel> model;
  std::string service;
};

}  // namespace velmora::testing
