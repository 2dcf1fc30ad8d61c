#pragma once

#include <cstddef>
#include <optional>

#include "platform/view/Menu.h"

namespace velmora::terminal {

// Where an open menu sits on the screen, border included: one row per item
// between a top and a bottom border, each row a check column and the title.
struct MenuFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  // Columns before the title: border, padding, check mark, space.
  static constexpr int titleOffset = 4;

  // Below `top`, starting at `itemLeft` but moved left as far as needed to fit
  // a screen `screenColumns` wide.
  static MenuFrame place(const platform::Menu& menu, int itemLeft, int top, int screenColumns);

  bool contains(int row, int column) const {
    return row >= top && row < top + height && column >= left && column < left + width;
  }
  // The item drawn on `row` (separators included); nothing on the border or outside.
  std::optional<std::size_t> itemAt(int row, int column) const;
  int rowOf(std::size_t index) const { return top + 1 + static_cast<int>(index); }
};

}  // namespace velmora::terminal
