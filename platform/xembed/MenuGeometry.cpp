#include "platform/xembed/MenuGeometry.h"

#include <algorithm>

namespace velmora::xembed {

namespace {

int heightOf(const platform::MenuItem& item) {
  return item.isSeparator() ? MenuGeometry::separatorHeight : MenuGeometry::rowHeight;
}

}  // namespace

MenuGeometry::MenuGeometry(const platform::Menu& menu) : menu_(menu), height_(2 * border) {
  for (const auto& item : menu.items()) height_ += heightOf(*item);
}

MenuGeometry::Row MenuGeometry::row(std::size_t index) const {
  int top = border;
  const auto& items = menu_.items();
  for (std::size_t i = 0; i < index && i < items.size(); ++i) top += heightOf(*items[i]);
  return {top, index < items.size() ? heightOf(*items[index]) : 0};
}

std::optional<std::size_t> MenuGeometry::itemAt(int x, int y) const {
  if (x < border || x >= width - border || y < border || y >= height_ - border) return std::nullopt;
  int top = border;
  const auto& items = menu_.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    top += heightOf(*items[i]);
    if (y < top) return i;
  }
  return std::nullopt;
}

MenuGeometry::Origin MenuGeometry::place(int iconX, int iconY, int iconSize, int screenWidth, int screenHeight) const {
  const int below = iconY + iconSize;
  const int y = below + height_ <= screenHeight ? below : std::max(0, iconY - height_);
  const int x = std::max(0, std::min(iconX, screenWidth - width));
  return {x, y};
}

}  // namespace velmora::xembed
