#pragma once

#include <cstddef>
#include <optional>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"
#include "platform/view/Menu.h"
#include "platform/xembed/MenuGeometry.h"

namespace velmora::xembed {

// The colours a popup menu is drawn in: an opaque dark or light panel.
struct MenuColors {
  platform::Rgb background, border, highlight, separator;
};
MenuColors menuColors(platform::Appearance appearance);

// The popup menu as an opaque picture laid out by `geometry`: each item's
// title in the glyphs drawn at build time, a check mark before the switches
// that are on, a line for each separator, the `highlighted` item's row filled.
tray::Pixmap drawMenu(const platform::Menu& menu, const MenuGeometry& geometry, std::optional<std::size_t> highlighted,
                      platform::Appearance appearance);

}  // namespace velmora::xembed
