#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "platform/terminal/TerminalPalette.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/TmuxSession.h"

using namespace velmora::testing;

namespace {

std::vector<std::string> lines(const std::string& screen) {
  std::vector<std::string> result;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The terminal colour number `text` is drawn in, read from a row of tmux's
// capture with escapes: the SGR sequences before it, in order. Nothing for
// the terminal's own foreground, or where `text` is not in the row.
std::optional<int> foregroundOf(const std::string& row, const std::string& text) {
  const auto at = row.find(text);
  if (at == std::string::npos) return std::nullopt;
  std::optional<int> foreground;
  for (auto start = row.find("\x1b["); start < at; start = row.find("\x1b[", start + 1)) {
    const auto end = row.find('m', start);
    if (end == std::string::npos || end > at) break;
    std::vector<int> codes;
    std::istringstream parameters(row.substr(start + 2, end - start - 2));
    for (std::string code; std::getline(parameters, code, ';');) codes.push_back(code.empty() ? 0 : std::stoi(code));
    if (codes.empty()) codes.push_back(0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == 0 || codes[i] == 39) foreground.reset();
      if (codes[i] >= 30 && codes[i] <= 37) foreground = codes[i] - 30;
      if (codes[i] >= 90 && codes[i] <= 97) foreground = codes[i] - 90 + 8;
      if (codes[i] == 38 && i + 2 < codes.size() && codes[i + 1] == 5) {
        foreground = codes[i + 2];
        i += 2;
      } else if (codes[i] == 38 || codes[i] == 48) {
        break;  // another colour form takes the rest
      }
    }
  }
  return foreground;
}

// The driver in a 100 x 30 tmux window: its item is 16 columns wide at the
// right end (columns 83 to 98), widgets "One" and "Two" of 8 columns each.
class TerminalBar : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir.path() / "tray_icon.txt") << "<V>\n";
    const std::string d = dir.path().string();
    tmux = std::make_unique<TmuxSession>(dir.path(), "env LC_ALL=C.UTF-8 " + terminalType() + " sh -c 'echo $$ > " + d +
                                                         "/pid; exec " TERMINAL_BAR_DRIVER " " + d + "/picks " + d +
                                                         "'; echo \"ended $?\"; stty -a > " + d + "/stty; exec sh");
    pid = waitForPidFile(dir.path() / "pid");
    ASSERT_TRUE(tmux->waitForText("One")) << tmux->capture();
  }
  void TearDown() override {
    endProcess(pid);
    tmux.reset();
  }
  // TERM for the driver; the pane's own unless a test names another.
  virtual std::string terminalType() const { return {}; }
  std::string picks() { return velmora::testing::fileText(dir.path() / "picks"); }
  bool waitForPicks(const std::string& expected) {
    return waitUntil([&] { return picks() == expected; }, std::chrono::seconds(10));
  }
  std::string row(int index) {
    auto all = lines(tmux->capture());
    return index < static_cast<int>(all.size()) ? all[index] : std::string();
  }
  bool menuOpen() { return tmux->capture().find("Alpha") != std::string::npos; }

  TempDir dir;
  std::unique_ptr<TmuxSession> tmux;
  pid_t pid = -1;
};

TEST_F(TerminalBar, DrawsTheItemAtTheRightEndAboveARule) {
  EXPECT_EQ(row(0).substr(83), "  One     Two");
  EXPECT_EQ(row(1).substr(83), "  11%     22%");
  EXPECT_NE(row(2).find("\u2500\u2500\u2500\u2500"), std::string::npos) << tmux->capture();
}

TEST_F(TerminalBar, KeysMoveOverSeparatorsAndDisabledItemsAndWrap) {
  struct Case {
    std::vector<std::string> keys;
    std::string picked;
  };
  const Case cases[] = {
      {{"Enter", "Enter"}, "Alpha\n"},
      {{"Space", "Down", "Enter"}, "Beta\n"},
      {{"Enter", "Down", "Down", "Enter"}, "Delta\n"},
      {{"Enter", "Up", "Up", "Up", "Space"}, "Icon\n"},
      {{"Enter", "Down", "Escape", "Enter", "Enter"}, "Alpha\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir.path() / "picks");
    for (const auto& key : c.keys) {
      tmux->sendKeys({key});
      // Let Esc arrive on its own, not as the start of a key sequence.
      if (key == "Escape") {
        ASSERT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; }));
      }
    }
    EXPECT_TRUE(waitForPicks(c.picked)) << picks();
    EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; }))
        << "picking closes the menu";
  }
}

TEST_F(TerminalBar, MenuShowsChecksAndSeparatorsUnderTheItem) {
  tmux->sendKeys({"Enter"});
  ASSERT_TRUE(tmux->waitForText("Alpha"));
  const auto all = lines(tmux->capture());
  // The menu is moved left so that it fits; its rows follow the items.
  const auto left = all[2].find("\u250c");
  ASSERT_NE(left, std::string::npos) << tmux->capture();
  EXPECT_NE(all[3].find("   Alpha"), std::string::npos);
  EXPECT_NE(all[4].find(" \u2713 Beta"), std::string::npos);
  EXPECT_NE(all[5].find("\u251c\u2500"), std::string::npos);
  EXPECT_NE(all[6].find("Gamma"), std::string::npos);
  EXPECT_NE(all[11].find("Quit"), std::string::npos);
  EXPECT_NE(all[12].find("\u2514"), std::string::npos);
}

TEST_F(TerminalBar, ClicksOpenPickAndClose) {
  tmux->click(0, 90);
  ASSERT_TRUE(tmux->waitForText("Alpha")) << "a click on the item opens its menu";
  tmux->click(30 - 1, 5);
  EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; }))
      << "a click elsewhere closes it";
  EXPECT_EQ(picks(), "");

  tmux->click(1, 85);
  ASSERT_TRUE(tmux->waitForText("Alpha"));
  const auto all = lines(tmux->capture());
  const auto column = static_cast<int>(all[4].find("Beta"));
  tmux->click(6, column);  // the disabled "Gamma"
  tmux->click(4, column);
  EXPECT_TRUE(waitForPicks("Beta\n")) << picks();
  EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; }));
}

// The hint invites a click, so the whole bar answers one: the hint, the title,
// the space between and the figures.
TEST_F(TerminalBar, AClickAnywhereOnTheBarOpensTheMenu) {
  struct Place {
    const char* name;
    int row;
    int column;
  };
  const Place places[] = {{"hint", 1, 5}, {"title", 0, 3}, {"space between", 0, 50}, {"figures", 1, 93}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    tmux->click(place.row, place.column);
    ASSERT_TRUE(tmux->waitForText("Alpha")) << tmux->capture();
    tmux->sendKeys({"Escape"});
    ASSERT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; })) << tmux->capture();
  }
  EXPECT_EQ(picks(), "");
}

// Below the bar (its rule, the empty rows) a click opens nothing: the keys
// after it open the menu and pick its second item. Had the click opened the
// menu, Enter would have picked the first.
TEST_F(TerminalBar, AClickBelowTheBarOpensNothing) {
  for (const int row : {2, 30 - 1}) {
    SCOPED_TRACE(row);
    std::filesystem::remove(dir.path() / "picks");
    tmux->click(row, 5);
    tmux->sendKeys({"Enter", "Down", "Enter"});
    EXPECT_TRUE(waitForPicks("Beta\n")) << picks();
    EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; })) << tmux->capture();
  }
}

TEST_F(TerminalBar, RedrawsWhatTheItemShows) {
  tmux->sendKeys({"Enter", "Down", "Down", "Enter"});
  ASSERT_TRUE(waitForPicks("Delta\n"));
  EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Two") == s.npos; })) << tmux->capture();
  EXPECT_EQ(row(0).substr(91), "  One");

  tmux->sendKeys({"Enter", "Up", "Up", "Up", "Enter"});
  ASSERT_TRUE(waitForPicks("Delta\nIcon\n"));
  EXPECT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("One") == s.npos; })) << tmux->capture();
  EXPECT_EQ(row(0).substr(96), "<V>");
}

// A figure that changes within its widget is drawn again alone: each new text
// in its place, nothing of a longer one before it left over.
TEST_F(TerminalBar, AChangedFigureLeavesNothingOfTheOldOneBehind) {
  const std::string shown[] = {"  100%    22%", "   5%     22%", "  11%     22%"};
  for (const auto& expected : shown) {
    ::kill(pid, SIGUSR1);
    EXPECT_TRUE(tmux->waitFor([&](const std::string& s) {
      return lines(s).size() >= 2 && lines(s)[1].substr(83) == expected;
    })) << tmux->capture();
    EXPECT_EQ(row(0).substr(83), "  One     Two");
    EXPECT_EQ(row(1).substr(0, 21), " click or Enter: menu");
  }
}

// A changed figure goes to the terminal without curses comparing its screens;
// what curses draws next (a menu over the whole terminal, the bar again once
// it closes) still shows the figure, in the same colour and weight, and
// leaves nothing behind.
TEST_F(TerminalBar, AMenuAfterAChangedFigureOpensAndClosesCleanly) {
  for (const std::string figure : {"  100%    22%", "   5%     22%"}) {
    ::kill(pid, SIGUSR1);
    ASSERT_TRUE(tmux->waitFor([&](const std::string& s) {
      return lines(s).size() >= 2 && lines(s)[1].substr(83) == figure;
    })) << tmux->capture();
    const std::string bar = tmux->capture(true);
    const auto shown = lines(tmux->capture());
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitForText("Alpha")) << tmux->capture();
    EXPECT_EQ(row(0), shown[0]);
    EXPECT_EQ(row(1), shown[1]);
    EXPECT_NE(row(3).find("   Alpha"), std::string::npos) << tmux->capture();
    tmux->sendKeys({"Escape"});
    EXPECT_TRUE(tmux->waitFor([&](const std::string&) { return tmux->capture(true) == bar; }))
        << tmux->capture(true) << "\nagainst\n"
        << bar;
  }
}

TEST_F(TerminalBar, ResizingRedrawsAtTheNewRightEnd) {
  tmux->resize(60, 20);
  EXPECT_TRUE(tmux->waitFor([](const std::string& s) {
    return lines(s).size() >= 1 && lines(s)[0].size() == 56 && lines(s)[0].substr(43) == "  One     Two";
  })) << tmux->capture();
}

TEST_F(TerminalBar, PrintedLinesWaitUntilTheTerminalIsBack) {
  tmux->sendKeys({"Enter", "Up", "Up", "Enter"});
  ASSERT_TRUE(waitForPicks("Say\n"));
  ASSERT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; }));
  EXPECT_EQ(tmux->capture().find("said"), std::string::npos) << "nothing lands in the bar";
  EXPECT_EQ(row(0).substr(83), "  One     Two");
  tmux->sendKeys({"Enter", "Up", "Enter"});
  ASSERT_TRUE(tmux->waitForText("ended 0")) << tmux->capture();
  const std::string screen = tmux->capture();
  EXPECT_NE(screen.find("said on standard output"), std::string::npos) << screen;
  EXPECT_NE(screen.find("said on standard error"), std::string::npos) << screen;
}

TEST_F(TerminalBar, TerminalIsRestoredOnEveryWayOut) {
  struct Case {
    std::string name;
    int signal;  // 0: pick "Quit"
    std::string ended;
  };
  const Case cases[] = {{"quit", 0, "ended 0"}, {"SIGTERM", SIGTERM, "ended 0"}, {"SIGINT", SIGINT, "ended 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name != cases[0].name) {
      // A fresh driver for each way out.
      TearDown();
      std::filesystem::remove(dir.path() / "pid");
      SetUp();
    }
    if (c.signal)
      ::kill(pid, c.signal);
    else
      tmux->sendKeys({"Enter", "Up", "Enter"});
    ASSERT_TRUE(tmux->waitForText(c.ended)) << tmux->capture();
    EXPECT_EQ(tmux->capture().find("One"), std::string::npos) << "the bar's screen is gone";
    const std::string modes = velmora::testing::fileText(dir.path() / "stty");
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
    tmux->typeText("echo typed-$((40+2))");
    tmux->sendKeys({"Enter"});
    EXPECT_TRUE(tmux->waitForText("typed-42")) << tmux->capture();
  }
}

// The figures in the colour scale's three levels, in a terminal of 256 colours
// and in one of 8 (xterm's description): each level in its colour of the
// palette, none in another's.
struct ColourCase {
  const char* name;
  const char* term;
  int colors;
};

class ColouredTerminalBar : public TerminalBar, public ::testing::WithParamInterface<ColourCase> {
 protected:
  std::string terminalType() const override { return std::string("TERM=") + GetParam().term; }
  std::optional<int> colourOf(const std::string& figure) {
    std::optional<int> colour;
    EXPECT_TRUE(tmux->waitFor(
        [&](const std::string& s) {
          const auto rows = lines(s);
          colour = rows.size() >= 2 ? foregroundOf(rows[1], figure) : std::nullopt;
          return colour.has_value();
        },
        std::chrono::seconds(10), true))
        << figure << "\n"
        << tmux->capture(true);
    return colour;
  }
};

// Curses draws the first screen and every one with a menu; a figure that
// changed alone goes straight to the terminal. Both draw each level in its
// colour.
TEST_P(ColouredTerminalBar, EachLevelShowsInItsOwnColour) {
  const auto palette = velmora::terminal::figurePalette(GetParam().colors);
  std::array<std::set<int>, 3> seen;
  auto expectLevel = [&](const std::string& figure, std::size_t level) {
    const auto colour = colourOf(figure);
    EXPECT_EQ(colour, palette[level]) << figure;
    if (colour) seen[level].insert(*colour);
  };
  expectLevel("11%", 0);
  ::kill(pid, SIGUSR2);  // the second figure to 70%
  expectLevel("70%", 1);
  ::kill(pid, SIGUSR1);  // the first to 100%
  expectLevel("100%", 2);
  tmux->sendKeys({"Enter"});
  ASSERT_TRUE(tmux->waitForText("Alpha")) << tmux->capture();
  expectLevel("70%", 1);
  expectLevel("100%", 2);
  tmux->sendKeys({"Escape"});
  ASSERT_TRUE(tmux->waitFor([](const std::string& s) { return s.find("Alpha") == s.npos; })) << tmux->capture();
  ::kill(pid, SIGUSR1);  // the first to 5%
  expectLevel("5%", 0);
  std::set<int> all;
  for (const auto& colours : seen) {
    EXPECT_EQ(colours.size(), 1u) << "one colour a level";
    all.insert(colours.begin(), colours.end());
  }
  EXPECT_EQ(all.size(), 3u) << "three levels, three colours";
}

const ColourCase colourCases[] = {{"TwoHundredFiftySixColours", "xterm-256color", 256}, {"EightColours", "xterm", 8}};
INSTANTIATE_TEST_SUITE_P(Terminals, ColouredTerminalBar, ::testing::ValuesIn(colourCases), velmora::testing::caseName);

// A terminal whose description asks for padding (vt100's "$<5>" after a cursor
// motion): the figures sent straight to it keep to the description's rules, and
// no padding mark reaches the screen as text.
class PaddedTerminalBar : public TerminalBar {
 protected:
  std::string terminalType() const override { return "TERM=vt100"; }
};

TEST_F(PaddedTerminalBar, AChangedFigureShowsNoPaddingMarks) {
  for (const std::string figure : {"  100%    22%", "   5%     22%", "  11%     22%"}) {
    ::kill(pid, SIGUSR1);
    EXPECT_TRUE(tmux->waitFor([&](const std::string& s) {
      return lines(s).size() >= 2 && lines(s)[1].substr(83) == figure;
    })) << tmux->capture();
    EXPECT_EQ(tmux->capture().find("$<"), std::string::npos) << tmux->capture();
  }
}

}  // namespace
