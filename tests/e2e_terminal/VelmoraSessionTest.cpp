// The real Velmora in each kind of session it may be started in: with or
// without a session bus, a tray host and a terminal that can draw the bar. In
// each it shows itself, or says once why it cannot yet or never will.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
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
  // Shown in a tray, it needs no advice on how to be seen.
  ChildProcess second({VELMORA_EXECUTABLE});
  EXPECT_EQ(second.waitForExit(10s), 0);
  EXPECT_EQ(second.standardError(), "Velmora is already running.\n");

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
  EXPECT_EQ(lineCount(velmora.standardError()), 3) << velmora.standardError();
  EXPECT_EQ(velmora.standardOutput(), "");
}

// The bus going away under the tray is one event, said in one line, whatever
// goes with it: the panel ending in the same instant (a session ending), a
// bus daemon that shuts down in order or one that is killed. Several rounds
// each, since what the bus sends last varies from one to the next.
TEST(VelmoraSession, LosingTheBusInTheTrayIsOneLineAndStatusOne) {
  struct Case {
    const char* name;
    bool panelEndsToo;
    int signal;  // sent to the bus daemon
  };
  const Case cases[] = {
      {"the bus ends", false, SIGTERM},
      {"the bus and the panel end together", true, SIGTERM},
      {"the bus is killed", false, SIGKILL},
  };
  for (const auto& c : cases) {
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      TempHome home;
      PrivateSessionBus bus;
      auto watcher = startPeer(TRAY_TEST_WATCHER, "watching");
      ChildProcess velmora({VELMORA_EXECUTABLE});
      ASSERT_TRUE(waitUntil([&] { return registered(*watcher); }, 10s)) << velmora.standardError();
      if (c.panelEndsToo) watcher->signal(SIGTERM);
      ::kill(bus.pid(), c.signal);
      EXPECT_EQ(velmora.waitForExit(10s), 1) << velmora.standardError();
      EXPECT_EQ(velmora.standardError(),
                "velmora: the session bus went away, so no tray can show the figures any more; ending\n");
      bus.stop();
    }
  }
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
  // The advice first, naming this very process.
  const std::string kill = "`kill " + std::to_string(velmora.pid()) + "`";
  EXPECT_EQ(said.find("velmora: to see the figures now, end this Velmora with " + kill +
                      ", then run Velmora in a terminal; until then it waits"),
            0u)
      << said;
  for (const char* part : {"StatusNotifierItem host", "GNOME needs an AppIndicator/StatusNotifierItem extension",
                           "Cinnamon xapp-sn-watcher", "i3bar", "polybar", "tint2", "trayer", "Budgie 10.7's panel"})
    EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;

  ASSERT_TRUE(waitUntil([&] { return server->standardOutput().find("notify ") != std::string::npos; }, 20s));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 9s) << "notified before the host had its time";
  const std::string shown = server->standardOutput();
  EXPECT_NE(shown.find("notify Velmora is waiting for a tray | To see the figures now, end it with " + kill +
                       ", then run Velmora in a terminal. It waits for a StatusNotifierItem host"),
            std::string::npos)
      << shown;
  for (const char* part : {"GNOME needs an AppIndicator/StatusNotifierItem extension", "Cinnamon xapp-sn-watcher",
                           "i3bar", "polybar", "tint2", "trayer", "Budgie 10.7's panel"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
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

// One Velmora per user, with a session bus or without: a second start, in a
// terminal or not, says so, leaves with status 0 and draws no second bar. The
// lock tells it without a bus; the bus name tells it when the lock lies elsewhere.
TEST(VelmoraSession, ASecondStartLeavesWithOrWithoutABus) {
  struct Case {
    const char* name;
    bool bus;
    std::string first, second;  // their environments
    const char* lockFolder;     // where the first one's lock lies, below the home
  };
  const Case cases[] = {
      {"no bus", false, noBus, noBus, "runtime"},
      {"no bus, no runtime folder", false, "-u XDG_RUNTIME_DIR " + noBus, "-u XDG_RUNTIME_DIR " + noBus, ".config"},
      {"the first without a bus, the second with one", true, noBus, "", "runtime"},
      {"one bus, the locks apart", true, "", "XDG_RUNTIME_DIR=/nonexistent", "runtime"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::optional<PrivateSessionBus> bus;
    if (c.bus) bus.emplace();
    VelmoraInPane first(home, c.first);
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(first.showsFigures()) << first.tmux.capture();
    EXPECT_TRUE(std::filesystem::exists(home.home() / c.lockFolder / "org.velmora.Velmora.lock"));

    ChildProcess second({"/bin/sh", "-c", "exec env " + c.second + " " VELMORA_EXECUTABLE});
    EXPECT_EQ(second.waitForExit(10s), 0);
    EXPECT_EQ(second.standardError(), "Velmora is already running.\n");

    const auto folder = home.home() / "second";
    std::filesystem::create_directories(folder);
    TmuxSession terminal(
        folder, "env " + c.second + " TERM=xterm-256color " VELMORA_EXECUTABLE "; echo ended-$?; exec sleep 600", 100,
        24);
    ASSERT_TRUE(terminal.waitForText("ended-0")) << terminal.capture();
    const std::string screen = terminal.capture();
    EXPECT_NE(screen.find("Velmora is already running."), std::string::npos) << screen;
    EXPECT_EQ(screen.find("CPU"), std::string::npos) << "no second bar\n" << screen;
    EXPECT_TRUE(processAlive(first.pid));
  }
}

// The waiting tray's advice works as it reads: a second start from a terminal
// names the same process and how to end it, and once it is ended that way a
// start in the terminal shows the bar.
TEST(VelmoraSession, TheAdviceOfATrayWaitingForAHostWorks) {
  TempHome home;
  PrivateSessionBus bus;
  ChildProcess waiting({VELMORA_EXECUTABLE});
  ASSERT_TRUE(waitUntil([&] { return lineCount(waiting.standardError()) > 0; }, 10s));
  const std::string kill = "kill " + std::to_string(waiting.pid());
  ASSERT_NE(waiting.standardError().find("`" + kill + "`"), std::string::npos) << waiting.standardError();

  // Wide enough that no line wraps.
  TmuxSession tmux(home.home(), "env LC_ALL=C.UTF-8 TERM=xterm-256color PS1='$ ' sh", 250, 24);
  tmux.typeText(VELMORA_EXECUTABLE "; echo ended-$?");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("ended-0")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("\nVelmora is already running, unseen: it waits for a desktop tray to show it. To see "
                                "it now, end it with `" +
                                kill + "`, then run Velmora in a terminal.\n"),
            std::string::npos)
      << tmux.capture();

  tmux.typeText("clear; " + kill);
  tmux.sendKeys({"Enter"});
  EXPECT_EQ(waiting.waitForExit(10s), 0) << waiting.standardError();
  const auto pidFile = home.home() / "velmora.pid";
  tmux.typeText("sh -c 'echo $$ > " + pidFile.string() + "; exec " VELMORA_EXECUTABLE "'");
  tmux.sendKeys({"Enter"});
  const pid_t pid = waitForPidFile(pidFile);
  ASSERT_GT(pid, 0);
  const std::shared_ptr<void> ending(nullptr, [pid](void*) { endProcess(pid); });
  EXPECT_TRUE(tmux.waitFor([](const std::string& s) {
    return std::regex_search(s, std::regex("CPU[^\n]*\n[^\n]*\\d+%"));
  })) << tmux.capture();
}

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
      {"TERM=dumb", "TERM=dumb cannot place the cursor", "set TERM to the terminal's type"},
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
