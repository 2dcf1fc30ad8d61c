#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextSplit.h"
#include "tests/terminal/TmuxSession.h"

using namespace velmora::testing;

namespace {

constexpr int columns = 100;
// The item's first column: 8 columns per shown widget at the right end, one to spare.
constexpr int itemLeft(int shown) { return columns - 1 - 8 * shown; }

std::vector<std::string> lines(const std::string& screen) {
  std::vector<std::string> result = splitLines(screen);
  result.resize(std::max<std::size_t>(result.size(), 3));
  return result;
}

// Velmora, the real bundle, started from a shell in a private tmux server, with
// a temporary HOME and a private session bus. The shell stays, so a test can
// restart Velmora and check the terminal it leaves behind.
class VelmoraInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // With this TERM, curses on Debian asks the terminal for SGR mouse reports.
    tmux =
        std::make_unique<TmuxSession>(home.home(), "env LC_ALL=C.UTF-8 TERM=xterm-256color PS1='$ ' sh", columns, 24);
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

// The bar in a terminal loads no drawing library: the tray in the same program
// draws from glyphs made when it was built.
TEST_F(VelmoraInTerminal, LoadsNoDrawingLibraries) {
  const std::string maps = fileText("/proc/" + std::to_string(pid) + "/maps");
  ASSERT_NE(maps.find("libsystemd"), std::string::npos) << maps;
  for (const char* library : {"libcairo", "libpixman", "libfontconfig", "libfreetype"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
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
  EXPECT_NE(velmora::testing::fileText(settings()).find("memoryStatus=false"), std::string::npos)
      << velmora::testing::fileText(settings());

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
  const auto iconFile =
      std::filesystem::path(VELMORA_EXECUTABLE).parent_path().parent_path() / "Resources" / "tray_icon.txt";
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
  EXPECT_TRUE(
      tmux->waitFor([&](const std::string& s) { return !valueRowColoured(s); }, std::chrono::seconds(10), true));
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
      {"Ctrl-\\", [&] { tmux->sendKeys({"C-\\"}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name != cases[0].name) start();
    c.end();
    ASSERT_TRUE(tmux->waitForText("ended-0")) << tmux->capture();
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }, std::chrono::seconds(10)));
    EXPECT_EQ(lines(tmux->capture())[0].find("CPU"), std::string::npos) << "the bar's screen is gone";
    EXPECT_EQ(tmux->display("#{alternate_on} #{mouse_any_flag}"), "0 0") << "no alternate screen, no mouse reports";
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

// Busy loops that keep the processor figure moving, ended by PID with the test.
struct ProcessorLoad {
  ProcessorLoad() {
    for (auto& loop : loops)
      loop = std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", "while :; do :; done"});
  }
  std::unique_ptr<ChildProcess> loops[2];
};

// Whether the figures row changes within a few seconds, as it does once a
// second while the loop runs.
bool figuresChange(TmuxSession& tmux) {
  const std::string before = lines(tmux.capture())[1];
  return tmux.waitFor([&](const std::string& s) { return lines(s)[1] != before; }, std::chrono::seconds(8));
}

std::string kernelWait(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string wchan;
  std::getline(in, wchan);
  return wchan;
}

TEST_F(VelmoraInTerminal, ClicksInEveryReportFormOpenAndPickWhileTheFiguresGoOn) {
  ProcessorLoad load;
  using Form = TmuxSession::MouseForm;
  const std::pair<Form, const char*> forms[] = {{Form::Sgr, "SGR"}, {Form::Urxvt, "urxvt"}, {Form::X10, "X10"}};
  bool colors = false;
  for (const auto& [form, name] : forms) {
    SCOPED_TRACE(name);
    tmux->click(1, itemLeft(3) + 3, form);
    ASSERT_TRUE(tmux->waitForText("Quit Velmora")) << tmux->capture();
    EXPECT_NE(kernelWait(pid), "wait_woken") << "waiting in a terminal read";
    EXPECT_TRUE(figuresChange(*tmux)) << "the figures stopped with the menu open\n" << tmux->capture();

    const auto screen = lines(tmux->capture());
    const auto row =
        std::find_if(screen.begin(), screen.end(), [](const std::string& l) { return l.find("Colors") != l.npos; });
    ASSERT_NE(row, screen.end());
    // Columns in characters: the rows hold multi-byte box-drawing characters.
    const std::string before = row->substr(0, row->find("Colors"));
    const int column =
        static_cast<int>(std::count_if(before.begin(), before.end(), [](char c) { return (c & 0xc0) != 0x80; }));
    tmux->click(static_cast<int>(row - screen.begin()), column, form);
    colors = !colors;
    EXPECT_TRUE(waitUntil(
        [&] { return fileText(settings()).find(colors ? "colors=true" : "colors=false") != std::string::npos; },
        std::chrono::seconds(10)))
        << fileText(settings());
    EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Quit Velmora") == s.npos; }));
    EXPECT_TRUE(figuresChange(*tmux)) << "the figures stopped after the pick";
  }
}

TEST_F(VelmoraInTerminal, WhatTerminalsSendBesidesKeysChangesNothing) {
  ProcessorLoad load;
  using Form = TmuxSession::MouseForm;
  const std::pair<const char*, std::string> sent[] = {
      {"SGR release", TmuxSession::mouseReport(Form::Sgr, 0, 1, itemLeft(3) + 3, true)},
      {"SGR motion", TmuxSession::mouseReport(Form::Sgr, 32 + 3, 1, itemLeft(3) + 3)},
      {"SGR wheel", TmuxSession::mouseReport(Form::Sgr, 64, 1, itemLeft(3) + 3)},
      {"X10 wheel", TmuxSession::mouseReport(Form::X10, 65, 1, itemLeft(3) + 3)},
      {"urxvt right button", TmuxSession::mouseReport(Form::Urxvt, 2, 1, itemLeft(3) + 3)},
      {"X10 release", TmuxSession::mouseReport(Form::X10, 3, 1, itemLeft(3) + 3)},
      {"focus in and out", "\x1b[I\x1b[O"},
      {"bracketed paste", "\x1b[200~pasted \r\x1b[B\x1b[A \r\x1b[201~"},
      {"unknown CSI", "\x1b[99;99x\x1b[?1;2c"},
      {"unknown SS3", "\x1bOz"},
      {"Alt and a key", "\x1bx"},
      {"text", "qk~"},
  };
  auto sendAll = [&] {
    for (const auto& [name, bytes] : sent) tmux->sendBytes(bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  };
  sendAll();
  EXPECT_EQ(tmux->capture().find("Quit Velmora"), std::string::npos) << "the menu opened\n" << tmux->capture();

  tmux->sendKeys({"Enter"});
  ASSERT_TRUE(tmux->waitForText("Quit Velmora"));
  sendAll();
  ASSERT_NE(tmux->capture().find("Quit Velmora"), std::string::npos) << "the menu closed";
  // While the load moves the processor figure, which the pick below hides.
  EXPECT_TRUE(figuresChange(*tmux));
  // Still on the first item: Enter picks CPU.
  tmux->sendKeys({"Enter"});
  EXPECT_TRUE(waitUntil([&] { return fileText(settings()).find("cpuStatus=false") != std::string::npos; },
                        std::chrono::seconds(10)))
      << fileText(settings());
  EXPECT_EQ(fileText(settings()).find("memoryStatus"), std::string::npos) << fileText(settings());

  // A lone Esc is the Esc key: it closes the menu.
  tmux->sendKeys({"Enter"});
  ASSERT_TRUE(tmux->waitForText("Quit Velmora"));
  tmux->sendBytes("\x1b");
  EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Quit Velmora") == s.npos; })) << tmux->capture();
}

TEST_F(VelmoraInTerminal, SequencesSplitAcrossWritesAreCompletedOrDropped) {
  auto sendSlowly = [&](const std::string& bytes) {
    for (char byte : bytes) {
      tmux->sendBytes(std::string(1, byte));
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  };
  tmux->sendKeys({"Enter"});
  ASSERT_TRUE(tmux->waitForText("Quit Velmora"));
  // Down, then a click's press on "Memory", each fed a byte at a time after its opening.
  tmux->sendBytes("\x1b[");
  sendSlowly("B");
  EXPECT_NE(kernelWait(pid), "wait_woken");
  const auto screen = lines(tmux->capture());
  const auto row =
      std::find_if(screen.begin(), screen.end(), [](const std::string& l) { return l.find("Disk") != l.npos; });
  ASSERT_NE(row, screen.end());
  // Down moved to Memory; Enter after a press broken off by it picks Memory, the
  // press itself is dropped.
  tmux->sendBytes("\x1b[<0;");
  sendSlowly("5;" + std::to_string(row - screen.begin() + 1));
  EXPECT_TRUE(figuresChange(*tmux)) << "the figures stopped while a report was incomplete";
  tmux->sendKeys({"Enter"});
  EXPECT_TRUE(waitUntil([&] { return fileText(settings()).find("memoryStatus=false") != std::string::npos; },
                        std::chrono::seconds(10)))
      << fileText(settings());
  EXPECT_EQ(fileText(settings()).find("diskStatus"), std::string::npos) << fileText(settings());

  // A whole click fed a byte at a time after its opening opens the menu and picks Disk.
  tmux->sendBytes("\x1b[<");
  sendSlowly("0;" + std::to_string(itemLeft(2) + 4) + ";1M");
  ASSERT_TRUE(tmux->waitForText("Quit Velmora")) << tmux->capture();
  const auto open = lines(tmux->capture());
  const auto disk =
      std::find_if(open.begin(), open.end(), [](const std::string& l) { return l.find("Disk") != l.npos; });
  ASSERT_NE(disk, open.end());
  tmux->sendBytes("\x1b[<");
  sendSlowly("0;" + std::to_string(itemLeft(2) + 6) + ";" + std::to_string(disk - open.begin() + 1) + "M");
  EXPECT_TRUE(waitUntil([&] { return fileText(settings()).find("diskStatus=false") != std::string::npos; },
                        std::chrono::seconds(10)))
      << fileText(settings());
}

// The characters of a line, one string each (box drawing and check marks are
// several bytes).
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> result;
  for (unsigned char c : line) {
    if ((c & 0xc0) == 0x80 && !result.empty())
      result.back().push_back(static_cast<char>(c));
    else
      result.emplace_back(1, static_cast<char>(c));
  }
  return result;
}

// What the bar must show at a size: whole widgets from the left that fit, the
// title and the hint only where they leave the widgets their room.
struct Expected {
  int widgets, itemLeft;
  bool title, hint;
  Expected(int columns) {
    widgets = std::min(3, columns / 8);
    itemLeft = (8 * widgets < columns ? columns - 1 : columns) - 8 * widgets;
    title = itemLeft >= 9;
    hint = itemLeft >= 23;
  }
};

::testing::AssertionResult barAsExpected(const std::string& screen, int columns, int rows, bool menu) {
  const auto all = lines(screen);
  const Expected expected(columns);
  std::vector<std::string> titles, figures;
  if (expected.title) titles.push_back("Velmora");
  if (expected.hint && rows > 1) figures = {"click", "or", "Enter:", "menu"};
  const char* names[] = {"CPU", "MEM", "DISK"};
  for (int i = 0; i < expected.widgets; ++i) titles.push_back(names[i]);
  const std::regex figure("\\d{1,3}%");
  auto figuresOk = [&](const std::vector<std::string>& got, std::size_t skip) {
    if (got.size() != skip + static_cast<std::size_t>(expected.widgets)) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (i < skip ? got[i] != figures[i] : !std::regex_match(got[i], figure)) return false;
    return true;
  };
  if (rows == 1) {
    // One row: the title where it fits, then the figures without their titles.
    auto got = splitWords(all[0]);
    const std::size_t skip = expected.title ? 1 : 0;
    if (skip && (got.empty() || got[0] != "Velmora")) return ::testing::AssertionFailure() << "no title";
    figures.assign(skip ? 1 : 0, "Velmora");
    if (!figuresOk(got, skip)) return ::testing::AssertionFailure() << "one row";
    return ::testing::AssertionSuccess();
  }
  if (splitWords(all[0]) != titles) return ::testing::AssertionFailure() << "titles row";
  if (!figuresOk(splitWords(all[1]), figures.size())) return ::testing::AssertionFailure() << "figures row";
  for (int row = 3; row < static_cast<int>(all.size()); ++row) {
    const auto line = cells(all[row]);
    const bool blank = std::all_of(line.begin(), line.end(), [](const std::string& c) { return c == " "; });
    const bool menuRow = menu && row <= 10;
    if (!menuRow) {
      if (!blank) return ::testing::AssertionFailure() << "row " << row << " should be blank";
      continue;
    }
    if (blank) return ::testing::AssertionFailure() << "menu row " << row << " is blank";
    // The menu, 18 columns wide, under the item or moved left to fit; cut at the edge.
    const int left = std::max(0, std::min(expected.itemLeft, columns - 18));
    for (int column = 0; column < static_cast<int>(line.size()); ++column)
      if ((column < left || column >= left + 18) && line[column] != " ")
        return ::testing::AssertionFailure() << "row " << row << " has something beside the menu";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(VelmoraInTerminal, EveryPaneSizeShowsWholeFiguresOnlyAndNothingStale) {
  const std::pair<int, int> sizes[] = {{30, 24}, {16, 5},  {300, 100}, {1, 1}, {8, 2},   {24, 3},  {25, 12},
                                       {7, 4},   {47, 12}, {32, 24},   {9, 1}, {33, 10}, {17, 11}, {100, 24}};
  for (const auto& [columns, rows] : sizes) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    tmux->resize(columns, rows);
    EXPECT_TRUE(tmux->waitFor([&](const std::string& s) { return barAsExpected(s, columns, rows, false); }))
        << barAsExpected(tmux->capture(), columns, rows, false).message() << "\n"
        << tmux->capture();
    tmux->sendKeys({"Enter"});
    EXPECT_TRUE(tmux->waitFor([&](const std::string& s) { return barAsExpected(s, columns, rows, true); }))
        << barAsExpected(tmux->capture(), columns, rows, true).message() << "\n"
        << tmux->capture();
    // A resize with the menu open leaves nothing of the old size either.
    tmux->resize(columns + 5, rows + 3);
    EXPECT_TRUE(tmux->waitFor([&](const std::string& s) { return barAsExpected(s, columns + 5, rows + 3, true); }))
        << barAsExpected(tmux->capture(), columns + 5, rows + 3, true).message() << "\n"
        << tmux->capture();
    tmux->resize(columns, rows);
    tmux->sendKeys({"Escape"});
    EXPECT_TRUE(tmux->waitFor([&](const std::string& s) { return barAsExpected(s, columns, rows, false); }))
        << barAsExpected(tmux->capture(), columns, rows, false).message() << "\n"
        << tmux->capture();
  }
  // A menu cut short still works with the keys: Up twice wraps to Colors.
  tmux->resize(12, 6);
  tmux->sendKeys({"Enter", "Up", "Up", "Enter"});
  EXPECT_TRUE(waitUntil([&] { return fileText(settings()).find("colors=true") != std::string::npos; },
                        std::chrono::seconds(10)))
      << tmux->capture();
}

}  // namespace
