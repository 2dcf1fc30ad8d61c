// The real Velmora among peers it must not believe or wake: signals sent
// straight to it by a process that is not who the signal speaks for, and
// desktop services that are installed but not running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/view/Color.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/tray/PanelSession.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/TrayHost.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Appearance;
using platform::Color;

constexpr const char* velmoraName = "org.velmora.Velmora";
constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class UntrustedPeers : public PanelSession {
 protected:
  UntrustedPeers() : PanelSession(TRAY_TEST_WATCHER, VELMORA_EXECUTABLE, TRAY_TEST_PORTAL) {}

  void startVelmoraWithItsMenu() {
    ASSERT_TRUE(startVelmora());
    ASSERT_TRUE(host->pumpUntil([&] { return !host->menuLayout(service).children.empty(); }));
  }
  bool drawnFor(Appearance appearance) {
    const auto pixmaps = host->iconPixmaps(service);
    return !pixmaps.empty() && drawnForLook(pixmaps.back(), appearance);
  }
  // Runs a forging peer to its end; once it has, the bus has routed its signals.
  void forge(std::vector<std::string> commands) {
    commands.insert(commands.begin(), VELMORA_BUS_TEST_PEER);
    commands.push_back("quit");
    ChildProcess forger(commands);
    ASSERT_EQ(forger.waitForExit(20s), 0) << forger.standardError();
  }
  // Gives Velmora time to act on what it received: a redraw is deferred to a
  // later turn of its loop, so a round trip alone would not show it.
  void letVelmoraAct() {
    host->pump(300ms);
    host->stringProperty(service, "Status");
  }
};

class ForgedSignals : public ::testing::Test, public UntrustedPeers {
 protected:
  void SetUp() override {
    host = std::make_unique<TrayHost>();
    ASSERT_TRUE(startWatcher());
  }
  void TearDown() override { end(); }

  TempHome home;
  PrivateSessionBus bus;
};

// A SettingChanged or a "portal gone" sent to Velmora alone by another process
// changes nothing; the portal's own signals and its real end still do.
TEST_F(ForgedSignals, OnlyThePortalItselfChangesTheLook) {
  ASSERT_TRUE(startPortal(*host, {"--color-scheme", "2"}));
  startVelmoraWithItsMenu();
  ASSERT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Light); }));

  forge({"forge-setting", velmoraName, "1", "forge-owner-changed", velmoraName, portalName, "me", "-"});
  letVelmoraAct();
  EXPECT_TRUE(drawnFor(Appearance::Light));

  ASSERT_TRUE(host->setColorScheme(1));
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Dark); }));
  forge({"forge-setting", velmoraName, "2"});
  letVelmoraAct();
  EXPECT_TRUE(drawnFor(Appearance::Dark));

  ASSERT_TRUE(host->setColorScheme(2));
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Light); }));
  stopPortal(*host);
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Dark); }));
}

// Thousands of "the watcher went away" from a process that is no bus print
// nothing; the watcher's real end is said once.
TEST_F(ForgedSignals, OnlyTheBusTellsThatTheTrayWentAway) {
  startVelmoraWithItsMenu();
  forge({"times", "5000", "forge-owner-changed", velmoraName, watcherName, "me", "-"});
  letVelmoraAct();
  EXPECT_EQ(velmora->standardError(), "");
  EXPECT_TRUE(velmora->running());

  watcher.reset();
  EXPECT_TRUE(waitUntil([&] { return lineCount(velmora->standardError()) >= 1; }, 10s));
  letVelmoraAct();
  EXPECT_EQ(lineCount(velmora->standardError()), 1) << velmora->standardError();
}

// Each desktop service Velmora may talk to, installed on the session's bus but
// not running: a call that started it would leave its name in `started`.
class InstalledServices {
 public:
  InstalledServices() {
    const fs::path starter = folder_.path() / "start";
    std::ofstream(starter) << "#!/bin/sh\necho \"$1\" >> " << started().string() << "\n";
    fs::permissions(starter, fs::perms::owner_all);
    for (const char* name : {portalName, watcherName, "org.freedesktop.Notifications"})
      std::ofstream(folder_.path() / (std::string(name) + ".service"))
          << "[D-BUS Service]\nName=" << name << "\nExec=" << starter.string() << ' ' << name << '\n';
  }
  const fs::path& folder() const { return folder_.path(); }
  fs::path started() const { return folder_.path() / "started"; }

 private:
  TempDir folder_;
};

class InstalledButNotRunning : public ::testing::Test, public UntrustedPeers {
 protected:
  void SetUp() override { host = std::make_unique<TrayHost>(); }
  void TearDown() override { end(); }

  TempHome home;
  InstalledServices services;
  PrivateSessionBus bus{PrivateSessionBus::serviceFolder(services.folder())};
};

// No tray and no portal yet: Velmora waits for both without starting either,
// then follows the portal and registers with the watcher once they come.
TEST_F(InstalledButNotRunning, VelmoraStartsNoServiceAndFollowsThoseThatCome) {
  startVelmoraWithItsMenu();
  letVelmoraAct();
  // A service the bus started would have said so by now.
  EXPECT_FALSE(waitUntil([&] { return fs::exists(services.started()); }, 2s)) << fileText(services.started());
  EXPECT_FALSE(host->nameHasOwner(portalName));
  EXPECT_TRUE(drawnFor(Appearance::Dark));

  ASSERT_TRUE(startPortal(*host, {"--color-scheme", "2"}));
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Light); }));
  ASSERT_TRUE(startWatcher());
  EXPECT_TRUE(host->pumpUntil([&] {
    const auto items = host->registeredItems();
    return std::find(items.begin(), items.end(), service) != items.end();
  }));
  EXPECT_FALSE(fs::exists(services.started())) << fileText(services.started());
}

}  // namespace
}  // namespace velmora::testing
