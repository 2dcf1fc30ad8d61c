// The real Velmora on a private session bus, treated the way a desktop session
// can treat it: killed while its menu is being used, its tray watcher
// restarting, its bus going away. It must keep its settings, and end only with its bus.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/linux/files/TextFile.h"
#include "platform/linux/settings/KeyFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/TmuxSession.h"
#include "tests/tray/PanelSession.h"
#include "tests/tray/TrayHost.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

using Choices = std::array<bool, 4>;
constexpr std::array<const char*, 4> labels{"CPU", "Memory", "Disk", "Colors"};
constexpr std::array<const char*, 4> keys{"cpuStatus", "memoryStatus", "diskStatus", "colors"};
constexpr Choices defaults{true, true, true, false};

class VelmoraOnBus : public ::testing::Test, public PanelSession {
 protected:
  VelmoraOnBus() : PanelSession(TRAY_TEST_WATCHER, VELMORA_EXECUTABLE) {}
  void SetUp() override {
    bus = std::make_unique<PrivateSessionBus>();
    host = std::make_unique<TrayHost>();
    ASSERT_TRUE(startWatcher());
  }
  void TearDown() override {
    end();
    bus.reset();
  }

  bool watcherRegistered(const ChildProcess& which) {
    return which.standardOutput().find("registered " + service) != std::string::npos;
  }

  // The choices the running program's menu shows.
  Choices menuChoices() {
    const MenuLayout layout = host->menuLayout(service);
    Choices shown{};
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const MenuEntry* entry = layout.find(labels[i]);
      EXPECT_TRUE(entry) << labels[i];
      shown[i] = entry && entry->number("toggle-state") == 1;
    }
    return shown;
  }

  // The choices in the settings file; a missing file is nothing stored yet.
  Choices storedChoices(const std::string& context) {
    const auto content = linux_platform::readTextFile(home.configHome() / "org.velmora.Velmora.conf");
    Choices stored = defaults;
    if (content.error == -ENOENT) return stored;
    EXPECT_EQ(content.error, 0) << std::strerror(-content.error);
    const auto parsed = linux_platform::KeyFile::parse(content.text);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto value = parsed.boolean(keys[i]);
      // Once the program stored a key it never disappears again.
      if (value)
        stored[i] = *value;
      else
        EXPECT_FALSE(content.text.find(keys[i]) != std::string::npos) << context << ":\n" << content.text;
    }
    return stored;
  }

  TempHome home;
  std::unique_ptr<PrivateSessionBus> bus;
};

TEST_F(VelmoraOnBus, SettingsSurviveKillsWhileTheMenuIsUsed) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> anyItem(0, labels.size() - 1);
  // Writing a choice takes a few milliseconds (it is synced to disk); kill before, during and after.
  std::uniform_int_distribution<int> delayMicroseconds(0, 8000);
  Choices committed = defaults;
  int flipped = 0, kept = 0;
  constexpr int kills = 300;
  for (int life = 0; life < kills; ++life) {
    const std::string context = "life " + std::to_string(life) + ", seed " + std::to_string(seed);
    ASSERT_TRUE(startVelmora());
    ASSERT_EQ(menuChoices(), committed) << context << ": the restarted program lost a choice";

    const std::size_t pick = anyItem(random);
    const MenuLayout layout = host->menuLayout(service);
    const MenuEntry* entry = layout.find(labels[pick]);
    ASSERT_TRUE(entry) << context;
    ASSERT_TRUE(host->menuEvent(service, entry->id)) << context;
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    velmora->signal(SIGKILL);
    ASSERT_TRUE(velmora->waitForExit(10s)) << context;

    const Choices stored = storedChoices(context);
    Choices toggled = committed;
    toggled[pick] = !toggled[pick];
    ASSERT_TRUE(stored == committed || stored == toggled) << context << ": neither the old nor the new choice";
    (stored == toggled ? flipped : kept)++;
    committed = stored;
  }
  RecordProperty("kills_after_the_write", std::to_string(flipped));
  RecordProperty("kills_before_the_write", std::to_string(kept));
  EXPECT_GT(flipped, 0);
}

TEST_F(VelmoraOnBus, RegistersAgainWithARestartedWatcher) {
  ASSERT_TRUE(startVelmora());
  ASSERT_TRUE(waitUntil([&] { return watcherRegistered(*watcher); }, 10s));
  for (int restart = 0; restart < 3; ++restart) {
    watcher.reset();
    ASSERT_TRUE(host->pumpUntil([&] { return !host->nameHasOwner("org.kde.StatusNotifierWatcher"); }));
    host->pump(200ms);
    ASSERT_TRUE(startWatcher());
    ASSERT_TRUE(waitUntil([&] { return watcherRegistered(*watcher); }, 10s)) << "restart " << restart;
  }
  EXPECT_TRUE(velmora->running());
  EXPECT_NE(host->toolTip(service).description.find('%'), std::string::npos);
}

// With its bus gone no tray can ever show the item again: the program says so
// and ends, at once, instead of idling unseen; a new session's Velmora starts
// afresh on the new bus.
TEST_F(VelmoraOnBus, EndsWithOneLineWhenTheBusGoesAway) {
  ASSERT_TRUE(startVelmora());
  host.reset();
  watcher.reset();
  bus->stop();
  EXPECT_EQ(velmora->waitForExit(5s), 1) << velmora->standardError();
  EXPECT_EQ(velmora->standardError(),
            "velmora: the session bus went away, so no tray can show the figures any more; ending\n");

  bus.reset();
  bus = std::make_unique<PrivateSessionBus>();
  host = std::make_unique<TrayHost>();
  ASSERT_TRUE(startWatcher());
  ASSERT_TRUE(startVelmora());
  EXPECT_TRUE(waitUntil([&] { return watcherRegistered(*watcher); }, 10s));
}

// The terminal front end keeps showing live figures with its bus gone.
TEST(VelmoraInTerminalWithoutBus, FiguresKeepComingAfterTheBusGoesAway) {
  TempHome home;
  auto bus = std::make_unique<PrivateSessionBus>();
  const auto pidFile = home.home() / "velmora.pid";
  TmuxSession tmux(home.home(), "sh -c 'echo $$ > " + pidFile.string() + "; exec " VELMORA_EXECUTABLE "'", 100, 24);
  const pid_t pid = waitForPidFile(pidFile);
  ASSERT_GT(pid, 0);
  // Ended by its PID however the test leaves.
  const std::shared_ptr<void> ending(nullptr, [pid](void*) { endProcess(pid); });
  const std::regex figure("[0-9]+%");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return std::regex_search(s, figure); })) << tmux.capture();

  bus->stop();
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(processAlive(pid));
  // Still drawing, and still answering: the menu opens and closes.
  tmux.sendKeys({"Enter"});
  EXPECT_TRUE(tmux.waitForText("Quit Velmora")) << tmux.capture();
  tmux.sendKeys({"Escape"});
  EXPECT_TRUE(tmux.waitFor([](const std::string& s) { return s.find("Quit Velmora") == std::string::npos; }));
  EXPECT_TRUE(std::regex_search(tmux.capture(), figure)) << tmux.capture();
}

}  // namespace
}  // namespace velmora::testing
