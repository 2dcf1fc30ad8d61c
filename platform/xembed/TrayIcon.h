#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "platform/linux/loop/EndOfTurn.h"
#include "platform/tray/DesktopAppearance.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/view/StatusBar.h"
#include "platform/xembed/PopupMenu.h"
#include "platform/xembed/XConnection.h"

namespace velmora::xembed {

// A status item docked as an icon in the screen's system tray (the System
// Tray Protocol over XEmbed): the tray's square gauge at the slot's size,
// with the item's menu in a popup of its own. It docks again with each new
// tray manager; while there is none it waits, unseen.
class TrayIcon {
 public:
  // The menu is drawn in `appearance`'s look.
  TrayIcon(XConnection& connection, sd_event* event, std::shared_ptr<platform::StatusItem> item,
           const tray::DesktopAppearance& appearance);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void handle(const xcb_generic_event_t& event);
  // Draws an open menu again in the desktop's new look.
  void appearanceChanged() { popup_.redraw(); }

 private:
  void dock();
  void undock();
  void draw();
  void openMenu();

  XConnection& connection_;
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
};

}  // namespace velmora::xembed
