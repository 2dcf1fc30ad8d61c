#pragma once

#include <string>

namespace velmora::terminal {

// Whether the terminal on a file descriptor can show the bar, and if not, why.
struct TerminalCheck {
  enum class State { Usable, NotATerminal, TermUnset, TermDumb, TermUnknown, CannotPlaceCursor };
  State state = State::NotATerminal;
  std::string term;  // the TERM it was checked with

  bool usable() const { return state == State::Usable; }
  // What stands in the way, as a clause: "TERM is not set".
  std::string problem() const;
  // What the user can do about it.
  std::string remedy() const;
};

// Asked before curses starts, because a screen that fails to start keeps
// memory curses never gives back.
TerminalCheck checkTerminal(int fd);

}  // namespace velmora::terminal
