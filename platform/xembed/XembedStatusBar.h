#pragma once

#include <systemd/sd-event.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/view/StatusBar.h"
#include "platform/xembed/TrayIcon.h"
#include "platform/xembed/XConnection.h"

namespace velmora::xembed {

// Whether the connection's screen has a system tray manager to dock icons in.
bool hasTrayManager(const XConnection& connection);

// The X screen's system tray as status bar, for trays that show icons but no
// StatusNotifierItems: each item docks as an icon with a menu of its own.
// When the display closes, `onClosed` runs once, after a line saying so.
class XembedStatusBar : public platform::StatusBar {
 public:
  XembedStatusBar(std::unique_ptr<XConnection> connection, sd_event* event, std::function<void()> onClosed);

  std::shared_ptr<platform::StatusItem> statusItemWithLength(double length) override;

 private:
  std::unique_ptr<XConnection> connection_;
  sd_event* event_;
  std::vector<std::unique_ptr<TrayIcon>> icons_;
};

}  // namespace velmora::xembed
