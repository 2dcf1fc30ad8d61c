// The real Velmora in each kind of session it may be started in: with or
// without a session bus, a tray host and a terminal that can draw the bar. In
// each it shows itself, or says once why it cannot yet or never will.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/TmuxSession.h"

using namespace velmora::testing;
using namespace std::chrono_literals;

namespace {

// A bus address nothing listens on: a session without a bus.
const std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velmora-test-bus";

long count(const std::string& text, const std::string& part) {
  long n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

std::unique_ptr<ChildProcess> startPeer(const char* program, const char* ready) {
  auto peer = std::make_unique<ChildProcess>(std::vector<std::string>{program});
  EXPECT_TRUE(waitUntil([&] { return peer->standardOutput().find(ready) != std::string::npos; }, 10s)) << program;
  return peer;
}

bool registered(const ChildProcess& watcher) {
  return watcher.standardOutput().find("registered") != std::string::npos;
}

// Yes, yes, any: the tray. A host going away is said once each time; the
// session bus going away ends it with a line and status 1.
TEST(VelmoraSession, InTheTrayItSaysOnlyWhatChanges) {
  TempHome home;
  PrivateSessionBus bus;
  auto watcher = startPeer(TRAY_TEST_WATCHER, "watching");
  ChildProcess velmora({VELMORA_EXECUTABLE});
  ASSERT_TRUE(waitUntil([&] { return registered(*watcher); }, 10s)) << velmora.standardError();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(velmora.standardError(), "");

  for (int loss = 1; loss <= 2; ++loss) {
    watcher.reset();
    EXPECT_TRUE(waitUntil([&] { return count(velmora.standardError(), "host went away") == loss; }, 10s))
        << velmora.standardError();
    watcher = startPeer(TRAY_TEST_WATCHER, "watching");
    EXPECT_TRUE(waitUntil([&] { return registered(*watcher); }, 10s)) << "registers again";
  }
  EXPECT_EQ(lineCount(velmora.standardError()), 2) << velmora.standardError();

  watcher.reset();
  bus.stop();
  EXPECT_EQ(velmora.waitForExit(10s), 1) << velmora.standardError();
  EXPECT_EQ(count(velmora.standardError(), "velmora: the session bus went away"), 1) << velmora.standardError();
  EXPECT_EQ(velmora.standardOutput(), "");
}

// Yes, no, no: it waits for a host, says once what it waits for and what
// usually helps, and after about 10 s says it once more as a notification.
TEST(VelmoraSession, WithoutHostOrTerminalItWaitsAndSaysWhyOnce) {
  TempHome home;
  PrivateSessionBus bus;
  auto server = startPeer(TEST_NOTIFICATION_SERVER, "serving");
  const auto started = std::chrono::steady_clock::now();
  ChildProcess velmora({VELMORA_EXECUTABLE});
  ASSERT_TRUE(waitUntil([&] { return lineCount(velmora.standardError()) > 0; }, 10s));
  const std::string said = velmora.standardError();
  EXPECT_EQ(lineCount(said), 1) << said;
  for (const char* part : {"velmora: ", "StatusNotifierItem host", "GNOME", "AppIndicator/StatusNotifierItem extension",
                           "i3bar and polybar", "terminal bar"})
    EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;

  ASSERT_TRUE(waitUntil([&] { return server->standardOutput().find("notify ") != std::string::npos; }, 20s));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 9s) << "notified before the host had its time";
  const std::string shown = server->standardOutput();
  EXPECT_NE(shown.find("notify Velmora is waiting for a tray | No StatusNotifierItem host"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("GNOME needs an AppIndicator/StatusNotifierItem extension"), std::string::npos) << shown;
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(count(server->standardOutput(), "notify "), 1) << server->standardOutput();
  EXPECT_EQ(velmora.standardError(), said) << "said again";

  // The host it waited for arrives: the item is registered, nothing more is said.
  auto watcher = startPeer(TRAY_TEST_WATCHER, "watching");
  EXPECT_TRUE(waitUntil([&] { return registered(*watcher); }, 10s));
  EXPECT_EQ(velmora.standardError(), said);
  EXPECT_TRUE(velmora.running());
}

// A host that turns up within the wait leaves no notification behind.
TEST(VelmoraSession, AHostWithinTheWaitMeansNoNotification) {
  TempHome home;
  PrivateSessionBus bus;
  auto server = startPeer(TEST_NOTIFICATION_SERVER, "serving");
  ChildProcess velmora({VELMORA_EXECUTABLE});
  ASSERT_TRUE(waitUntil([&] { return lineCount(velmora.standardError()) > 0; }, 10s));
  auto watcher = startPeer(TRAY_TEST_WATCHER, "watching");
  ASSERT_TRUE(waitUntil([&] { return registered(*watcher); }, 10s));
  std::this_thread::sleep_for(12s);
  EXPECT_EQ(server->standardOutput(), "serving\n");
  EXPECT_EQ(lineCount(velmora.standardError()), 1) << velmora.standardError();
}

// No, -, no: it could never be seen, says so in one line and ends with status 1.
TEST(VelmoraSession, WithNeitherBusNorTerminalItEndsWithOneLine) {
  TempHome home;
  ChildProcess velmora({VELMORA_EXECUTABLE}, {noBus});
  EXPECT_EQ(velmora.waitForExit(10s), 1);
  const std::string said = velmora.standardError();
  EXPECT_EQ(lineCount(said), 1) << said;
  EXPECT_NE(said.find("velmora: no session bus"), std::string::npos) << said;
  EXPECT_NE(said.find("standard output is not a terminal"), std::string::npos) << said;
  EXPECT_NE(said.find("could never be seen"), std::string::npos) << said;
  EXPECT_EQ(velmora.standardOutput(), "");
}

// Velmora started from a shell in a tmux window; `prefix` runs in the shell first.
struct VelmoraInPane {
  VelmoraInPane(const TempHome& home, const std::string& environment, const std::string& prefix = "")
      : pidFile(home.home() / "velmora.pid"),
        tmux(home.home(),
             "env " + environment + " LC_ALL=C.UTF-8 sh -c '" + prefix + "echo $$ > " + pidFile.string() +
                 "; exec " VELMORA_EXECUTABLE "'; echo ended-$?; exec sleep 600",
             80, 24),
        pid(waitForPidFile(pidFile)) {}
  ~VelmoraInPane() { endProcess(pid); }
  bool showsFigures() {
    return tmux.waitFor(
        [](const std::string& s) { return std::regex_search(s, std::regex("CPU[^\n]*\n[^\n]*\\d+%")); });
  }

  std::filesystem::path pidFile;
  TmuxSession tmux;
  pid_t pid;
};

// No, -, yes: the terminal bar, as with a bus.
TEST(VelmoraSession, WithoutABusTheTerminalShowsTheBar) {
  TempHome home;
  VelmoraInPane pane(home, noBus);
  ASSERT_GT(pane.pid, 0);
  EXPECT_TRUE(pane.showsFigures()) << pane.tmux.capture();
}

// A terminal that cannot draw the bar is named, with what to do, instead of
// Velmora waiting or ending without a word.
TEST(VelmoraSession, ATerminalThatCannotDrawSaysWhichAndWhatToDo) {
  struct Case {
    std::string environment;
    std::string which;
    std::string remedy;
  };
  const Case cases[] = {
      {"-u TERM", "TERM is not set", "set TERM to the terminal's type"},
      {"TERM=dumb", "TERM=dumb cannot draw", "set TERM to the terminal's type"},
      {"TERM=no-such-terminal", "TERM=no-such-terminal is unknown to terminfo", "ncurses-term"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    TempHome home;
    VelmoraInPane pane(home, c.environment + " " + noBus);
    ASSERT_GT(pane.pid, 0);
    ASSERT_TRUE(pane.tmux.waitForText("ended-1")) << pane.tmux.capture();
    // The window is 80 columns wide; the line wraps.
    std::string screen = pane.tmux.capture();
    std::erase(screen, '\n');
    EXPECT_NE(screen.find("velmora: no session bus for the tray, and " + c.which), std::string::npos) << screen;
    EXPECT_NE(screen.find("could never be seen"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.remedy), std::string::npos) << screen;
    EXPECT_EQ(count(screen, "velmora: "), 1) << screen;
  }
}

// A closed terminal ends the bar at once, whether the hang-up signal reaches
// it or it is ignored and only the reads fail.
TEST(VelmoraSession, AClosedTerminalEndsItAtOnce) {
  const std::pair<const char*, std::string> cases[] = {{"SIGHUP", ""}, {"failing reads", "trap \"\" HUP; "}};
  for (const auto& [name, prefix] : cases) {
    SCOPED_TRACE(name);
    TempHome home;
    PrivateSessionBus bus;
    auto pane = std::make_unique<VelmoraInPane>(home, "TERM=xterm-256color", prefix);
    const pid_t pid = pane->pid;
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pane->showsFigures()) << pane->tmux.capture();
    // The terminal goes: its server ends and closes the window's terminal.
    ::kill(pane->tmux.serverPid(), SIGKILL);
    // Seconds, not more: a sanitized build takes a moment to end under load.
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }, 10s))
        << "still running on a closed terminal, in " << fileText("/proc/" + std::to_string(pid) + "/wchan") << "\n"
        << fileText("/proc/" + std::to_string(pid) + "/stat");
    pane.reset();
  }
}

}  // namespace
