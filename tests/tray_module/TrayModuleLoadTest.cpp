#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/TmuxSession.h"
#include "tests/tray/TrayHost.h"

namespace velmora::testing {
namespace {

enum class Module { Missing, NotALibrary };

// A copy of the built bundle in `home` with its tray module missing or replaced.
std::filesystem::path bundleWith(Module module, const std::filesystem::path& home) {
  const auto built = std::filesystem::path(VELMORA_EXECUTABLE).parent_path().parent_path().parent_path();
  const auto bundle = home / "Velmora.app";
  std::filesystem::copy(built, bundle, std::filesystem::copy_options::recursive);
  const auto path = bundle / "Contents/PlugIns/velmora_tray.so";
  EXPECT_TRUE(std::filesystem::remove(path));
  if (module == Module::NotALibrary) std::ofstream(path) << "not a shared object\n";
  return bundle / "Contents/MacOS/Velmora";
}

class TrayModuleLoad : public ::testing::TestWithParam<Module> {
 protected:
  TempHome home;
  PrivateSessionBus bus;
};

// Without a terminal there is nothing else to show the figures in: one line
// on why, and a failure status, with or without a panel.
TEST_P(TrayModuleLoad, StopsWithOneLineWithoutATerminal) {
  const auto program = bundleWith(GetParam(), home.home());
  for (const bool panel : {false, true}) {
    SCOPED_TRACE(panel ? "with a panel" : "without a panel");
    TrayHost host;
    std::unique_ptr<ChildProcess> watcher;
    if (panel) {
      watcher = std::make_unique<ChildProcess>(std::vector<std::string>{TRAY_TEST_WATCHER});
      ASSERT_TRUE(host.pumpUntil([&] { return host.nameHasOwner("org.kde.StatusNotifierWatcher"); }));
    }
    ChildProcess velmora({program.string()});
    EXPECT_EQ(velmora.waitForExit(std::chrono::seconds(10)), 1);
    const std::string said = velmora.standardError();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("tray front end cannot be loaded"), std::string::npos) << said;
    EXPECT_EQ(velmora.standardOutput(), "");
  }
}

// With a panel but no usable tray, the terminal Velmora runs in shows the bar.
TEST_P(TrayModuleLoad, FallsBackToTheTerminal) {
  const auto program = bundleWith(GetParam(), home.home());
  TrayHost host;
  ChildProcess watcher({TRAY_TEST_WATCHER});
  ASSERT_TRUE(host.pumpUntil([&] { return host.nameHasOwner("org.kde.StatusNotifierWatcher"); }));
  const auto pidFile = home.home() / "velmora.pid";
  TmuxSession tmux(home.home(),
                   "sh -c 'echo $$ > " + pidFile.string() + "; exec " + program.string() + "'; echo ended-$?; exec sh");
  const pid_t pid = waitForPidFile(pidFile);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(tmux.waitForText("CPU")) << tmux.capture();
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(tmux.waitForText("ended-0")) << tmux.capture();
  endProcess(pid);
}

// The terminal front end runs without the tray's module and the drawing
// libraries it brings; the module is there and loads once a panel is.
TEST(TrayModuleUse, TerminalFrontEndNeverLoadsTheTrayModule) {
  TempHome home;
  PrivateSessionBus bus;
  const auto pidFile = home.home() / "velmora.pid";
  TmuxSession tmux(home.home(),
                   "sh -c 'echo $$ > " + pidFile.string() + "; exec " VELMORA_EXECUTABLE "'; echo ended-$?; exec sh");
  const pid_t pid = waitForPidFile(pidFile);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(tmux.waitForText("CPU")) << tmux.capture();
  const std::string maps = fileText("/proc/" + std::to_string(pid) + "/maps");
  ASSERT_NE(maps.find("libsystemd"), std::string::npos) << maps;
  EXPECT_EQ(maps.find("velmora_tray.so"), std::string::npos);
  EXPECT_EQ(maps.find("libcairo"), std::string::npos);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(tmux.waitForText("ended-0")) << tmux.capture();
  endProcess(pid);
}

// The tray composes its pictures from glyphs drawn into the bundle: once it
// shows its item, it has neither a font nor a drawing library loaded.
TEST(TrayModuleUse, TheTrayDrawsWithoutFontOrDrawingLibraries) {
  TempHome home;
  PrivateSessionBus bus;
  ChildProcess watcher({TRAY_TEST_WATCHER});
  const auto said = [&](const char* word) {
    return waitUntil([&] { return watcher.standardOutput().find(word) != std::string::npos; },
                     std::chrono::seconds(10));
  };
  ASSERT_TRUE(said("watching"));
  ChildProcess velmora({VELMORA_EXECUTABLE});
  ASSERT_TRUE(said("registered")) << velmora.standardError();
  const std::string maps = fileText("/proc/" + std::to_string(velmora.pid()) + "/maps");
  ASSERT_NE(maps.find("velmora_tray.so"), std::string::npos) << maps;
  for (const char* library : {"libcairo", "libpixman", "libfontconfig", "libfreetype", "libX11", "libpng"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  EXPECT_EQ(velmora.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, TrayModuleLoad, ::testing::Values(Module::Missing, Module::NotALibrary),
                         [](const auto& info) { return info.param == Module::Missing ? "Missing" : "NotALibrary"; });

}  // namespace
}  // namespace velmora::testing
