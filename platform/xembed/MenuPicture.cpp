#include "platform/xembed/MenuPicture.h"

#include <cmath>

#include "platform/tray/Canvas.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/tray/TextFaces.h"

namespace velmora::xembed {

namespace {

// A tick in the check column of the row at `top`: two strokes of square dots.
void drawCheckMark(tray::Canvas& canvas, int top, platform::Rgb color) {
  const int left = 7, middle = 11, right = 18;
  const int base = top + MenuGeometry::rowHeight / 2 + 4;
  const auto dot = [&](double x, double y) {
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    canvas.fill({px, py, px + 2, py + 2}, color);
  };
  for (int x = left; x <= middle; ++x) dot(x, base - (middle - x));
  for (int x = middle; x <= right; ++x) dot(x, base - (x - middle) * 1.3);
}

}  // namespace

// The titles are in the label colour of the look: 4.5:1 or more on the
// background and on the highlight, and the highlight 3:1 on the background.
MenuColors menuColors(platform::Appearance appearance) {
  if (appearance == platform::Appearance::Dark) return {{24, 24, 24}, {96, 96, 96}, {35, 105, 190}, {80, 80, 80}};
  return {{246, 246, 246}, {160, 160, 160}, {80, 135, 210}, {200, 200, 200}};
}

tray::Pixmap drawMenu(const platform::Menu& menu, const MenuGeometry& geometry, std::optional<std::size_t> highlighted,
                      platform::Appearance appearance) {
  const MenuColors colors = menuColors(appearance);
  const int width = MenuGeometry::width, height = geometry.height(), border = MenuGeometry::border;
  tray::Canvas canvas(width, height);
  canvas.fill(canvas.bounds(), colors.border);
  canvas.fill({border, border, width - border, height - border}, colors.background);
  const tray::StatusItemRenderer text(appearance, tray::HostShape::Square);
  const platform::Rgb label = platform::srgb(platform::Color::Label, appearance);
  const auto& items = menu.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuGeometry::Row row = geometry.row(i);
    if (items[i]->isSeparator()) {
      const int y = row.top + row.height / 2;
      canvas.fill({border + 4, y, width - border - 4, y + 1}, colors.separator);
      continue;
    }
    if (highlighted == i) canvas.fill({border, row.top, width - border, row.top + row.height}, colors.highlight);
    if (items[i]->hasState() && items[i]->state() == platform::ControlState::On) drawCheckMark(canvas, row.top, label);
    const double left = border + MenuGeometry::checkColumn;
    text.drawGlyphRun(canvas, items[i]->title(), {tray::menuFontPixels, false}, platform::Color::Label,
                      {left, static_cast<double>(row.top), width - border - 6 - left, static_cast<double>(row.height)},
                      platform::TextAlignment::Left, canvas.bounds());
  }
  return std::move(canvas).take();
}

}  // namespace velmora::xembed
