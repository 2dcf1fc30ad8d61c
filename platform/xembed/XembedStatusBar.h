#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/NameOwnerWatch.h"
#include "platform/linux/loop/EndOfTurn.h"
#include "platform/services/Bundle.h"
#include "platform/tray/DesktopAppearance.h"
#include "platform/tray/StatusNotifierItem.h"
#include "platform/tray/WriteQueueLimit.h"
#include "platform/view/StatusBar.h"
#include "platform/xembed/TrayIcon.h"
#include "platform/xembed/XConnection.h"

namespace velmora::xembed {

// Whether the connection's screen has a system tray manager to dock icons in.
bool hasTrayManager(const XConnection& connection);

// The X screen's system tray as status bar, for trays that show icons but no
// StatusNotifierItems: each item docks as an icon with a menu of its own. A
// StatusNotifierItem host on the session bus shows more (a tool tip, the
// panel's own menu), and a panel that runs both may take the X tray before
// its watcher at login: while a watcher is on the bus, each item leaves the X
// tray and is a StatusNotifierItem registered with it instead, and goes back
// to the X tray when the watcher goes, or the session bus with it. The icons
// and their menus follow the desktop's light or dark preference. When the
// display closes, `onClosed` runs once, after a line saying so.
//
// Started on a screen with no tray manager yet (a panel taking the X tray a
// few seconds into the session), the items wait as StatusNotifierItems for a
// watcher, as the tray does, and follow the root window for a manager: the
// first of the two to come shows them. From the manager's coming on, the X
// tray is where they go whenever no watcher is on the bus, and
// `onXTrayFound` runs, once; before, a display that closes changes nothing.
class XembedStatusBar : public platform::StatusBar {
 public:
  // `bus` may be null: then the items stay in the X tray.
  XembedStatusBar(std::unique_ptr<XConnection> connection, linux_platform::EventLoop& loop, sd_bus* bus,
                  const platform::Bundle& bundle, std::function<void()> onClosed,
                  std::function<void()> onXTrayFound = nullptr);
  ~XembedStatusBar() override;

  std::shared_ptr<platform::StatusItem> statusItemWithLength(double length) override;

 private:
  // An item and where it shows now: one of the two is set.
  struct Placed {
    std::shared_ptr<platform::StatusItem> item;
    std::unique_ptr<TrayIcon> icon;
    std::unique_ptr<tray::StatusNotifierItem> notifierItem;
  };
  static int busDisconnected(sd_bus_message* message, void* userdata, sd_bus_error* error) noexcept;
  void handle(const xcb_generic_event_t& event);
  void place(Placed& placed, std::size_t number);
  void placeAll();

  std::unique_ptr<XConnection> connection_;
  linux_platform::EventLoop& loop_;
  sd_bus* bus_;
  std::string id_;
  tray::WriteQueueLimit writeLimit_;
  // Before the icons, which are drawn in its look.
  tray::DesktopAppearance appearance_;
  std::vector<Placed> items_;
  bool hostPresent_ = false;
  xcb_atom_t manager_, selection_;
  // Whether the screen has had a tray manager since the start.
  bool xTray_ = false;
  std::function<void()> onXTrayFound_;
  // Moves happen after the turn that heard of the host, outside its callback.
  linux_platform::EndOfTurn move_;
  linux_platform::BusSlot disconnectMatch_;
  // Last: made after what its changes touch, and gone before it.
  linux_platform::NameOwnerWatch host_;
};

}  // namespace velmora::xembed
