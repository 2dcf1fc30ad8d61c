#pragma once

#include <cstddef>
#include <optional>

#include "platform/view/Menu.h"

namespace velmora::terminal {

// The highlighted entry of an open menu. It starts on the first item that can
// be picked; moving skips separators and disabled items and wraps around.
class MenuSelection {
 public:
  explicit MenuSelection(const platform::Menu& menu);

  std::optional<std::size_t> index() const { return index_; }
  void moveDown() { move(+1); }
  void moveUp() { move(-1); }
  // Highlights `index` (the item under a pointer), when it can be picked.
  void select(std::size_t index) {
    if (index < menu_.items().size() && canPick(*menu_.items()[index])) index_ = index;
  }

  static bool canPick(const platform::MenuItem& item) { return !item.isSeparator() && item.isEnabled(); }

 private:
  void move(int step);

  const platform::Menu& menu_;
  std::optional<std::size_t> index_;
};

}  // namespace velmora::terminal
