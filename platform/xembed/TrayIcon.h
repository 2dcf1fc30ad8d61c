#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>

#include "platform/linux/loop/EndOfTurn.h"
#include "platform/tray/DesktopAppearance.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/view/StatusBar.h"
#include "platform/xembed/PopupMenu.h"
#include "platform/xembed/ShownPicture.h"
#include "platform/xembed/XConnection.h"

namespace velmora::xembed {

// The window of the new tray manager `event` announces, or XCB_WINDOW_NONE: a
// manager taking `selection` sends the MANAGER client message to the root
// window's StructureNotify listeners.
xcb_window_t announcedTrayManager(const xcb_generic_event_t& event, xcb_atom_t manager, xcb_atom_t selection);

// A status item docked as an icon in the screen's system tray (the System
// Tray Protocol over XEmbed): the tray's square gauge at the slot's size, in
// the desktop's look, with the item's menu in a popup of its own. On the
// tray's visual with alpha the bar shows around the forms; on any other the
// slot is a square of the look's own bar colour, which the forms read on.
// It docks again with each new tray manager, heard on the root window, whose
// StructureNotify events the status bar selects; while there is none it
// waits, unseen.
class TrayIcon {
 public:
  // The icon and its menu are drawn in `appearance`'s look.
  TrayIcon(XConnection& connection, linux_platform::EventLoop& loop, std::shared_ptr<platform::StatusItem> item,
           const tray::DesktopAppearance& appearance);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void handle(const xcb_generic_event_t& event);
  // Draws the icon, and an open menu, again in the desktop's new look.
  void appearanceChanged();

 private:
  void dock();
  void undock();
  // Puts the item's picture in the window, unless it is the one there.
  void draw();
  // What the icon lays its forms on: nothing on a visual with alpha.
  std::optional<platform::Rgb> background() const;
  void openMenu();

  XConnection& connection_;
  const tray::DesktopAppearance& appearance_;
  std::shared_ptr<platform::StatusItem> item_;
  tray::StatusItemRenderer renderer_;
  PopupMenu popup_;
  linux_platform::EndOfTurn redraw_;
  xcb_atom_t selection_, opcode_, manager_, visualAtom_, xembedInfo_;
  xcb_window_t trayManager_ = XCB_WINDOW_NONE;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_colormap_t colormap_ = XCB_NONE;
  xcb_gcontext_t gc_ = XCB_NONE;
  uint8_t depth_ = 0;
  int size_ = 0;
  // Puts nothing when a change draws the picture already shown.
  ShownPicture shown_;
};

}  // namespace velmora::xembed
