#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// The text a terminal shows after what a program sent it, for the controls
// curses and the bar send an xterm: cursor addressing and motion, erasing,
// repeating; attributes and character sets are taken without effect. For
// reading rows of a program on a PtyProcess, which has no screen of its own.
class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);
  void feed(std::string_view bytes);
  std::string row(int index) const;

 private:
  void put(const std::string& cell);
  void control(char final);
  void erase(int row, int from, int to);
  int parameter(std::size_t index, int omitted) const;

  enum class State { Ground, Escape, Csi, Charset };
  int rows_;
  int columns_;
  std::vector<std::vector<std::string>> cells_;
  int row_ = 0;
  int column_ = 0;
  State state_ = State::Ground;
  std::string parameters_;
  std::string character_;  // a UTF-8 character so far
  std::string last_;       // the last character put, for repeats
};

}  // namespace velmora::testing
