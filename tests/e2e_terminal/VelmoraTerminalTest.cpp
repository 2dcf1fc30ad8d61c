#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/FileText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/TmuxSession.h"

using namespace velmora::testing;

namespace {

constexpr int columns = 100;
// The item's first column: 8 columns per shown widget at the right end, one to spare.
constexpr int itemLeft(int shown) { return columns - 1 - 8 * shown; }

std::vector<std::string> lines(const std::string& screen) {
  std::vector<std::string> result;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  result.resize(std::max<std::size_t>(result.size(), 3));
  return result;
}

// Velmora, the real bundle, started from a shell in a private tmux server, with
// a temporary HOME and a private session bus. The shell stays, so a test can
// restart Velmora and check the terminal it leaves behind.
class VelmoraInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    tmux = std::make_unique<TmuxSession>(home.home(), "env LC_ALL=C.UTF-8 PS1='$ ' sh", columns, 24);
    start();
  }
  void TearDown() override {
    endProcess(pid);
    tmux.reset();
  }

  void start() {
    std::filesystem::remove(pidFile());
    tmux->typeText("sh -c 'echo $$ > " + pidFile().string() + "; exec " VELMORA_EXECUTABLE "'; echo ended-$?");
    tmux->sendKeys({"Enter"});
    pid = waitForPidFile(pidFile());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(tmux->waitFor([](const std::string& s) { return std::regex_search(lines(s)[1], figure); }))
        << tmux->capture();
  }
  std::filesystem::path pidFile() const { return home.home() / "velmora.pid"; }
  std::filesystem::path settings() const { return home.configHome() / "org.velmora.Velmora.conf"; }

  // Opens the menu and picks the item `downs` steps below the first (negative: above, wrapping).
  void pick(int downs) {
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitForText("Quit Velmora"));
    for (int i = 0; i < std::abs(downs); ++i) tmux->sendKeys({downs > 0 ? "Down" : "Up"});
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Quit Velmora") == s.npos; }));
  }
  bool waitForTitles(const std::string& expected) {
    return tmux->waitFor([&](const std::string& s) {
      const std::string top = lines(s)[0];
      return top.size() >= 30 && std::regex_replace(top.substr(top.size() - 30), std::regex(" +"), " ") == expected;
    });
  }
  std::string titlesRow() { return lines(tmux->capture())[0]; }

  static const std::regex figure;
  TempHome home;
  PrivateSessionBus bus;
  std::unique_ptr<TmuxSession> tmux;
  pid_t pid = -1;
};

const std::regex VelmoraInTerminal::figure{"\\b\\d{1,3}%"};

TEST_F(VelmoraInTerminal, ShowsLiveFiguresUnderTheirTitles) {
  const auto screen = lines(tmux->capture());
  EXPECT_EQ(screen[0].find("CPU"), static_cast<std::size_t>(itemLeft(3) + 2)) << screen[0];
  EXPECT_NE(screen[0].find("MEM"), std::string::npos);
  EXPECT_NE(screen[0].find("DISK"), std::string::npos);
  EXPECT_TRUE(std::regex_search(screen[1], std::regex("\\d{1,3}%\\s+\\d{1,3}%\\s+\\d{1,3}%$"))) << screen[1];
}

TEST_F(VelmoraInTerminal, MenuShowsTheChoicesWithCheckMarks) {
  tmux->sendKeys({"Enter"});
  ASSERT_TRUE(tmux->waitForText("Quit Velmora"));
  const std::string screen = tmux->capture();
  for (const char* entry : {"\u2713 CPU", "\u2713 Memory", "\u2713 Disk", "  Colors", "  Quit Velmora"})
    EXPECT_NE(screen.find(entry), std::string::npos) << entry << "\n" << screen;
  tmux->sendKeys({"Escape"});
  EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Quit Velmora") == s.npos; }));
}

TEST_F(VelmoraInTerminal, HiddenWidgetStaysHiddenAfterARestart) {
  pick(1);  // Memory
  ASSERT_TRUE(waitForTitles(" CPU DISK")) << tmux->capture();
  EXPECT_EQ(titlesRow().find("CPU"), static_cast<std::size_t>(itemLeft(2) + 2)) << "the item narrowed";
  EXPECT_NE(velmora::testing::fileText(settings()).find("memoryStatus=false"), std::string::npos) << velmora::testing::fileText(settings());

  pick(-1);  // Quit Velmora
  ASSERT_TRUE(tmux->waitForText("ended-0")) << tmux->capture();
  start();
  EXPECT_TRUE(waitForTitles(" CPU DISK")) << tmux->capture();
  tmux->sendKeys({"Enter"});
  ASSERT_TRUE(tmux->waitForText("Quit Velmora"));
  EXPECT_NE(tmux->capture().find("  Memory"), std::string::npos);
  EXPECT_EQ(tmux->capture().find("\u2713 Memory"), std::string::npos);
}

TEST_F(VelmoraInTerminal, AllThreeOffShowTheIcon) {
  const auto iconFile = std::filesystem::path(VELMORA_EXECUTABLE).parent_path().parent_path() / "Resources" /
                        "tray_icon.txt";
  std::string icon = "\u25A6";
  if (std::ifstream in(iconFile); in) std::getline(in, icon);

  pick(0);
  pick(1);
  pick(2);
  ASSERT_TRUE(tmux->waitFor([](const std::string& s) { return lines(s)[0].find("DISK") == std::string::npos; }))
      << tmux->capture();
  const std::string top = titlesRow();
  EXPECT_EQ(top.find("CPU"), std::string::npos);
  EXPECT_NE(top.find(icon), std::string::npos) << top;
  EXPECT_FALSE(std::regex_search(lines(tmux->capture())[1], figure));

  pick(1);  // Memory back on
  EXPECT_TRUE(waitForTitles(" MEM")) << tmux->capture();
  EXPECT_EQ(titlesRow().find(icon), std::string::npos);
}

TEST_F(VelmoraInTerminal, ColorsColourTheValuesOnlyWhileOn) {
  const std::regex colour("\x1b\\[[0-9;]*(38;5;\\d+|3[1-6])[;m]");
  auto valueRowColoured = [&](const std::string& escaped) { return std::regex_search(lines(escaped)[1], colour); };
  EXPECT_FALSE(valueRowColoured(tmux->capture(true)));

  pick(-2);  // Colors
  EXPECT_TRUE(tmux->waitFor(valueRowColoured, std::chrono::seconds(10), true)) << tmux->capture(true);
  EXPECT_FALSE(std::regex_search(lines(tmux->capture(true))[0], colour)) << "titles keep the label colour";
  EXPECT_NE(velmora::testing::fileText(settings()).find("colors=true"), std::string::npos);

  pick(-2);
  EXPECT_TRUE(tmux->waitFor([&](const std::string& s) { return !valueRowColoured(s); }, std::chrono::seconds(10), true));
}

TEST_F(VelmoraInTerminal, TerminalIsUsableAfterEveryWayOut) {
  struct Case {
    std::string name;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"Quit Velmora", [&] { pick(-1); }},
      {"SIGTERM", [&] { ::kill(pid, SIGTERM); }},
      {"Ctrl-C", [&] { tmux->sendKeys({"C-c"}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name != cases[0].name) start();
    c.end();
    ASSERT_TRUE(tmux->waitForText("ended-0")) << tmux->capture();
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }, std::chrono::seconds(10)));
    EXPECT_EQ(lines(tmux->capture())[0].find("CPU"), std::string::npos) << "the bar's screen is gone";
    tmux->typeText("clear; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' +; echo");
    tmux->sendKeys({"Enter"});
    EXPECT_TRUE(tmux->waitForText("icanon+echo+")) << tmux->capture();
  }
}

TEST_F(VelmoraInTerminal, ASecondVelmoraLeavesAtOnce) {
  ChildProcess second({VELMORA_EXECUTABLE});
  ASSERT_EQ(second.waitForExit(std::chrono::seconds(10)), 0);
  EXPECT_EQ(second.standardError(), "Velmora is already running.\n");
  EXPECT_TRUE(processAlive(pid));
}

}  // namespace
