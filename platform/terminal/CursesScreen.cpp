#include "platform/terminal/CursesScreen.h"

#include <langinfo.h>
#include <malloc.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>

#include "platform/terminal/TerminalPalette.h"
#include "platform/terminal/TerminalProbe.h"
#include "platform/terminal/Utf8Text.h"

namespace velmora::terminal {

namespace {

enum ColorPair : short { GreenPair = 1, OrangePair = 2, RedPair = 3 };

// Curses counts rows in a short, and a taller screen breaks it (its rows are
// never freed); on a taller terminal the cursor is left on this row at the end.
constexpr int tallestScreen = 4096;

}  // namespace

std::unique_ptr<CursesScreen> CursesScreen::open(std::FILE* output, std::FILE* input) {
  // Text is UTF-8 when the user's locale says so; numbers never go through it.
  std::setlocale(LC_CTYPE, "");
  const bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!checkTerminal(fileno(output)).usable()) return nullptr;
  // Curses would take its first size from the terminal, a screen of any size;
  // it starts at the description's size instead and is given a bounded one.
  use_env(FALSE);
  // newterm, unlike initscr, returns nothing instead of ending the process.
  SCREEN* screen = newterm(nullptr, output, input);
  if (!screen) return nullptr;
  std::unique_ptr<CursesScreen> opened(new CursesScreen(screen, fileno(output), unicode));
  opened->followTerminalSize();
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keys and mouse reports are read by the bar itself, never by curses, whose
  // reads wait for the rest of a report; curses only asks the terminal to send
  // them (keypad transmit mode, mouse reporting).
  keypad(stdscr, TRUE);
  curs_set(0);
  // The cursor is hidden, so an update may leave it where it stopped instead of
  // moving it back: one cursor motion fewer each time.
  leaveok(stdscr, TRUE);
  // Each update is a few cells; asking the input for pending keys first costs
  // a system call every time and saves nothing.
  typeahead(-1);
  mousemask(BUTTON1_PRESSED, nullptr);
  opened->direct_ = DirectOutput::load(opened->setUpColors());
  // Until a screen has been left once and resumed, ncurses sends what it has
  // after every cursor movement: several writes to the terminal per update,
  // each waking it. Leaving and resuming now, before anything is drawn, makes
  // every update one write.
  endwin();
  doupdate();
  return opened;
}

CursesScreen::CursesScreen(SCREEN* screen, int outputFd, bool unicode)
    // The description's size stands until the terminal tells one.
    : screen_(screen), outputFd_(outputFd), unicode_(unicode), terminalRows_(LINES) {}

CursesScreen::~CursesScreen() {
  // Curses moves the cursor from where it left it; it has to know the screen.
  if (repaint_) present();
  // Curses leaves the cursor on its last row; that is the terminal's last row.
  // Nothing is drawn any more, so one column of it is enough. Curses adds
  // rows at the width it has, so the width goes first.
  resize_term(LINES, 1);
  resize_term(std::min(terminalRows_, tallestScreen), 1);
  endwin();
  delscreen(screen_);
}

DirectOutput::Palette CursesScreen::setUpColors() {
  if (!has_colors() || start_color() == ERR) return std::nullopt;
  use_default_colors();
  const std::array<short, 3> palette = figurePalette(COLORS);
  init_pair(GreenPair, palette[0], -1);
  init_pair(OrangePair, palette[1], -1);
  init_pair(RedPair, palette[2], -1);
  colors_ = true;
  return palette;
}

attr_t CursesScreen::attributes(platform::Color color, bool bold) const {
  attr_t attrs = bold ? A_BOLD : A_NORMAL;
  if (!colors_) return attrs;
  switch (color) {
    case platform::Color::SystemGreen: return attrs | COLOR_PAIR(GreenPair);
    case platform::Color::SystemOrange: return attrs | COLOR_PAIR(OrangePair);
    case platform::Color::SystemRed: return attrs | COLOR_PAIR(RedPair);
    case platform::Color::Label: break;
  }
  // The label colour is the terminal's own foreground, which suits its background.
  return attrs;
}

int CursesScreen::columns() const { return COLS; }

int CursesScreen::rows() const { return LINES; }

void CursesScreen::followTerminalSize() {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  terminalRows_ = size.ws_row;
  // The rows kept stay kept, as far as the terminal has them.
  resizeterm(std::min(LINES, terminalRows_), std::min<int>(size.ws_col, widestScreen));
  // The terminal may have kept, moved or cut what it showed; the next update
  // clears it and draws everything anew, so nothing of the old size stays.
  clearok(curscr, TRUE);
}

void CursesScreen::keepRows(int rows) {
  rows = std::clamp(rows, 1, terminalRows_);
  // resize_term, unlike resizeterm, takes the kept rows as still showing what
  // was drawn, so nothing is sent again.
  if (rows == LINES) return;
  const bool shrinking = rows < LINES;
  resize_term(rows, COLS);
  // The rows given up (the description's at start, an open menu's) leave
  // free pages between live blocks, which malloc keeps resident until asked.
  if (shrinking) malloc_trim(0);
}

void CursesScreen::clear() {
  werase(stdscr);
  wideRows_.clear();
}

void CursesScreen::clearCells(int row, int column, int count) {
  if (row < 0 || column < 0 || row >= LINES || column >= COLS || count <= 0) return;
  count = std::min(count, COLS - column);
  mvhline(row, column, ' ', count);
  if (sendingDirectly_)
    addDirectly(row, column, std::string(static_cast<std::size_t>(count), ' '), platform::Color::Label, false);
}

void CursesScreen::drawText(int row, int column, std::string_view text, platform::Color color, bool bold) {
  const std::string shown = drawClipped(row, column, text, attributes(color, bold));
  if (sendingDirectly_ && !shown.empty()) addDirectly(row, column, shown, color, bold);
}

void CursesScreen::addDirectly(int row, int column, std::string_view shown, platform::Color color, bool bold) {
  // A terminal that wraps at the margin scrolls once its bottom right cell is
  // written; curses knows how to draw there.
  if (row == terminalRows_ - 1 && column + utf8Columns(shown) >= COLS) directFailed_ = true;
  direct_->moveTo(row, column);
  direct_->setStyle(color, bold);
  direct_->add(shown);
}

void CursesScreen::drawHint(int row, int column, std::string_view text) { drawClipped(row, column, text, A_DIM); }

std::string CursesScreen::drawClipped(int row, int column, std::string_view text, attr_t attrs) {
  if (row < 0 || column < 0 || row >= LINES || column >= COLS) return {};
  // Text that reached the right edge would go on in the next row.
  std::string shown = utf8Prefix(text, COLS - column);
  const bool plain = std::all_of(shown.begin(), shown.end(), [](char c) { return c >= ' ' && c <= '~'; });
  const auto index = static_cast<std::size_t>(row);
  if (plain && (index >= wideRows_.size() || !wideRows_[index])) {
    // Printable ASCII on a row of single-cell characters is copied into the
    // cells as it stands. Curses would take each character through the
    // locale's multibyte conversion, which costs a changed figure most of
    // its drawing; where a character two cells wide may lie, only curses
    // knows how to split it.
    cells_.clear();
    for (const char c : shown) cells_.push_back(static_cast<chtype>(static_cast<unsigned char>(c)) | attrs);
    mvaddchnstr(row, column, cells_.data(), static_cast<int>(cells_.size()));
    return shown;
  }
  if (!plain) {
    if (index >= wideRows_.size()) wideRows_.resize(index + 1);
    wideRows_[index] = true;
  }
  attron(attrs);
  mvaddnstr(row, column, shown.data(), static_cast<int>(shown.size()));
  attroff(attrs);
  return shown;
}

void CursesScreen::drawRule(int row) {
  if (row >= 0 && row < LINES) mvhline(row, 0, ACS_HLINE, COLS);
}

void CursesScreen::drawMenu(const platform::Menu& menu, const MenuFrame& frame, const MenuSelection& selection) {
  const int right = frame.left + frame.width - 1;
  const int bottom = frame.top + frame.height - 1;
  const int inner = frame.width - 2;
  mvaddch(frame.top, frame.left, ACS_ULCORNER);
  mvhline(frame.top, frame.left + 1, ACS_HLINE, inner);
  mvaddch(frame.top, right, ACS_URCORNER);
  const auto& items = menu.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int row = frame.rowOf(i);
    const platform::MenuItem& item = *items[i];
    if (item.isSeparator()) {
      mvaddch(row, frame.left, ACS_LTEE);
      mvhline(row, frame.left + 1, ACS_HLINE, inner);
      mvaddch(row, right, ACS_RTEE);
      continue;
    }
    mvaddch(row, frame.left, ACS_VLINE);
    mvaddch(row, right, ACS_VLINE);
    const bool highlighted = selection.index() == i;
    attr_t attrs = highlighted ? A_REVERSE : A_NORMAL;
    if (!item.isEnabled()) attrs |= A_DIM;
    attron(attrs);
    mvhline(row, frame.left + 1, ' ', inner);
    attroff(attrs);
    if (item.state() == platform::ControlState::On) drawClipped(row, frame.left + 2, unicode_ ? "\u2713" : "x", attrs);
    drawClipped(row, frame.left + MenuFrame::titleOffset, item.title(), attrs);
  }
  mvaddch(bottom, frame.left, ACS_LLCORNER);
  mvhline(bottom, frame.left + 1, ACS_HLINE, inner);
  mvaddch(bottom, right, ACS_LRCORNER);
}

void CursesScreen::sendNextDirectly() {
  sendingDirectly_ = direct_.has_value();
  directFailed_ = false;
}

void CursesScreen::present() {
  // What went straight to the terminal is in curses' own picture (stdscr) as
  // well, so curses can always draw it instead, or again.
  if (sendingDirectly_) {
    sendingDirectly_ = false;
    if (directFailed_) {
      direct_->discard();
    } else {
      // Even a write that failed may have reached the terminal in part.
      repaint_ = true;
      if (direct_->send(outputFd_)) return;
    }
  }
  if (repaint_) {
    clearok(curscr, TRUE);
    repaint_ = false;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace velmora::terminal
