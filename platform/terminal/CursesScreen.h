#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <curses.h>

#include "platform/terminal/DirectOutput.h"
#include "platform/terminal/MenuFrame.h"
#include "platform/terminal/MenuSelection.h"
#include "platform/view/Color.h"
#include "platform/view/Menu.h"

namespace velmora::terminal {

// The terminal under curses, for output only: cbreak input without echo,
// keypad and mouse reporting asked of the terminal, no cursor, the alternate
// screen. Everything drawn is cut at the screen's edges. Closing it (the destructor)
// gives the terminal back as it was.
//
// Curses keeps a few cells for every cell of its screen, and any process on
// the terminal can set its size (`stty rows 10000 cols 10000`): the screen is
// never wider than `widestScreen` columns, whatever the terminal says, and
// never taller than the rows kept (see keepRows).
class CursesScreen {
 public:
  // Wider than any display shows legibly; a few megabytes of curses' cells at
  // the rows a menu takes.
  static constexpr int widestScreen = 4096;

  // Nothing when `output` is no terminal curses can drive (unknown type, no
  // cursor addressing); the process carries on in either case.
  static std::unique_ptr<CursesScreen> open(std::FILE* output, std::FILE* input);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // Whether the terminal takes UTF-8 text.
  bool unicode() const { return unicode_; }
  // The screen's width: the terminal's, up to widestScreen.
  int columns() const;
  // Takes the size the terminal has now, bounded as above.
  void followTerminalSize();
  // Curses looks at every row it keeps on each update, blank or not, so it
  // keeps only the top `rows` of the terminal (all of them at most). Rows
  // given up must be blank on the terminal; rows taken back are blank.
  void keepRows(int rows);
  int terminalRows() const { return terminalRows_; }
  int rows() const;

  void clear();
  // Blanks `count` cells of `row` from `column`.
  void clearCells(int row, int column, int count);
  void drawText(int row, int column, std::string_view text, platform::Color color, bool bold);
  void drawHint(int row, int column, std::string_view text);
  void drawRule(int row);
  void drawMenu(const platform::Menu& menu, const MenuFrame& frame, const MenuSelection& selection);
  // Until the next present, the cells blanked and the text drawn also go
  // straight to the terminal, in one write, instead of curses finding them by
  // comparing its screens. For an update of a few cells of the bar; the next
  // update through curses repaints the whole terminal, whose cells curses no
  // longer knows.
  void sendNextDirectly();
  // Sends what changed since the last call to the terminal.
  void present();

 private:
  CursesScreen(SCREEN* screen, int outputFd, bool unicode);
  DirectOutput::Palette setUpColors();
  // Draws `text` from the cell on, cut at the right edge; nothing off screen.
  // Returns what was drawn.
  std::string drawClipped(int row, int column, std::string_view text, attr_t attrs);
  void addDirectly(int row, int column, std::string_view shown, platform::Color color, bool bold);
  attr_t attributes(platform::Color color, bool bold) const;

  SCREEN* screen_;
  int outputFd_;
  bool unicode_;
  bool colors_ = false;
  int terminalRows_;
  std::optional<DirectOutput> direct_;
  bool sendingDirectly_ = false;
  // Something can not go straight to the terminal in this update.
  bool directFailed_ = false;
  // The terminal shows what curses did not send.
  bool repaint_ = false;
  // Rows drawn with more than ASCII since they were last cleared, where a
  // character may take two cells.
  std::vector<bool> wideRows_;
  // The cells of the text being drawn, kept for their room.
  std::vector<chtype> cells_;
};

}  // namespace velmora::terminal
