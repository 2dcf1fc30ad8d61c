#include "platform/terminal/MenuFrame.h"

#include <algorithm>

#include "platform/terminal/Utf8Text.h"

namespace velmora::terminal {

MenuFrame MenuFrame::place(const platform::Menu& menu, int itemLeft, int top, int screenColumns) {
  int longestTitle = 0;
  for (const auto& item : menu.items()) longestTitle = std::max(longestTitle, utf8Columns(item->title()));
  MenuFrame frame;
  frame.width = titleOffset + longestTitle + 2;
  frame.height = static_cast<int>(menu.items().size()) + 2;
  frame.top = top;
  frame.left = std::max(0, std::min(itemLeft, screenColumns - frame.width));
  return frame;
}

std::optional<std::size_t> MenuFrame::itemAt(int row, int column) const {
  if (!contains(row, column) || row == top || row == top + height - 1) return std::nullopt;
  if (column == left || column == left + width - 1) return std::nullopt;
  return static_cast<std::size_t>(row - top - 1);
}

}  // namespace velmora::terminal
