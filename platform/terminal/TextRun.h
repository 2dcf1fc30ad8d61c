#pragma once

#include <string>

#include "platform/view/Color.h"

namespace velmora::terminal {

// One piece of text at a cell position of the terminal, in one colour.
struct TextRun {
  int row = 0;
  int column = 0;
  std::string text;
  platform::Color color = platform::Color::Label;
  bool bold = false;
  bool operator==(const TextRun&) const = default;
};

}  // namespace velmora::terminal
