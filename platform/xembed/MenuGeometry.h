#pragma once

#include <cstddef>
#include <optional>

#include "platform/view/Menu.h"

namespace velmora::xembed {

// A popup menu's layout in pixels, border included: a row for each item, a
// thinner one for each separator, each item row a check column and the title.
struct MenuGeometry {
  static constexpr int border = 1;
  static constexpr int rowHeight = 24;
  static constexpr int separatorHeight = 9;
  static constexpr int checkColumn = 24;
  static constexpr int width = 168;

  struct Row {
    int top, height;
  };

  explicit MenuGeometry(const platform::Menu& menu);

  int height() const { return height_; }
  Row row(std::size_t index) const;
  // The item at (x, y) in the menu's own pixels, separators included; nothing
  // on the border or outside.
  std::optional<std::size_t> itemAt(int x, int y) const;

  // Where the menu's top left corner goes for an icon at (iconX, iconY) of
  // `iconSize` pixels: below the icon if it fits on the screen, else above,
  // moved left or up as far as needed to stay on it.
  struct Origin {
    int x, y;
  };
  Origin place(int iconX, int iconY, int iconSize, int screenWidth, int screenHeight) const;

 private:
  const platform::Menu& menu_;
  int height_;
};

}  // namespace velmora::xembed
