#include "platform/terminal/TerminalProbe.h"

#include <unistd.h>

#include <cstdlib>

#include <curses.h>
#include <term.h>

namespace velmora::terminal {

namespace {
constexpr const char* knownType = "for example TERM=xterm-256color";
}

TerminalCheck checkTerminal(int fd) {
  TerminalCheck check;
  if (!isatty(fd)) return check;
  const char* term = std::getenv("TERM");
  check.term = term ? term : "";
  if (check.term.empty()) {
    check.state = TerminalCheck::State::TermUnset;
    return check;
  }
  if (check.term == "dumb") {
    check.state = TerminalCheck::State::TermDumb;
    return check;
  }
  int status = 0;
  if (setupterm(check.term.c_str(), fd, &status) != OK) {
    check.state = TerminalCheck::State::TermUnknown;
    return check;
  }
  const char* cursorAddress = tigetstr("cup");
  const bool canPlaceCursor = cursorAddress && cursorAddress != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  check.state = canPlaceCursor ? TerminalCheck::State::Usable : TerminalCheck::State::CannotPlaceCursor;
  return check;
}

std::string TerminalCheck::problem() const {
  switch (state) {
    case State::Usable: return "the terminal can show the bar";
    case State::NotATerminal: return "standard output is not a terminal";
    case State::TermUnset: return "TERM is not set";
    case State::TermDumb: return "TERM=dumb cannot place the cursor";
    case State::TermUnknown: return "TERM=" + term + " is unknown to terminfo";
    case State::CannotPlaceCursor: return "TERM=" + term + " cannot place the cursor";
  }
  return {};
}

std::string TerminalCheck::remedy() const {
  switch (state) {
    case State::Usable: return {};
    case State::NotATerminal: return "start it in a desktop session with a tray, or in a terminal";
    case State::TermUnknown:
      return std::string("install its terminfo entry (Debian's ncurses-term has most) or set TERM to a known type, ") +
             knownType;
    case State::TermUnset:
    case State::TermDumb:
    case State::CannotPlaceCursor: return std::string("set TERM to the terminal's type, ") + knownType;
  }
  return {};
}

}  // namespace velmora::terminal
