#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>
#include <optional>

#include "platform/terminal/MenuSelection.h"
#include "platform/tray/DesktopAppearance.h"
#include "platform/view/Menu.h"
#include "platform/xembed/MenuGeometry.h"
#include "platform/xembed/XConnection.h"

namespace velmora::xembed {

// A status item's menu drawn by Velmora in a window of its own at the icon,
// for trays that show no menus of their own. While it is open it holds the
// pointer and the keyboard: the pointer highlights, a release on an item
// picks it, a press elsewhere or Esc closes it; Up, Down and Enter move and
// pick as in the terminal bar. A menu that cannot hold the pointer closes
// again; one that cannot hold the keyboard works with the pointer alone. It
// is drawn in the desktop's light or dark look.
class PopupMenu {
 public:
  PopupMenu(XConnection& connection, const tray::DesktopAppearance& appearance);
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Opens `menu` at the icon whose top left corner is (iconX, iconY) on the root window.
  void open(std::shared_ptr<platform::Menu> menu, int iconX, int iconY, int iconSize);
  void close();
  bool isOpen() const { return window_ != XCB_WINDOW_NONE; }
  // Takes the event when it is the open menu's.
  bool handle(const xcb_generic_event_t& event);
  // Draws the open menu again (in the desktop's look now).
  void redraw();

 private:
  void highlight(std::optional<std::size_t> index);
  void pick(std::size_t index);

  XConnection& connection_;
  const tray::DesktopAppearance& appearance_;
  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> keySymbols_;
  std::shared_ptr<platform::Menu> menu_;
  std::optional<MenuGeometry> geometry_;
  std::optional<terminal::MenuSelection> selection_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_gcontext_t gc_ = XCB_NONE;
  bool pointerRefusalSaid_ = false, keyboardRefusalSaid_ = false;
};

}  // namespace velmora::xembed
