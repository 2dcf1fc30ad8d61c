#include "platform/xembed/XembedStatusBar.h"

#include <string>

#include "platform/services/ErrorReport.h"

namespace velmora::xembed {

bool hasTrayManager(const XConnection& connection) {
  return connection.selectionOwner(connection.atom("_NET_SYSTEM_TRAY_S" + std::to_string(connection.screenNumber()))) !=
         XCB_WINDOW_NONE;
}

XembedStatusBar::XembedStatusBar(std::unique_ptr<XConnection> connection, sd_event* event,
                                 std::function<void()> onClosed)
    : connection_(std::move(connection)), event_(event) {
  connection_->attach(
      event,
      [this](const xcb_generic_event_t& e) {
        for (const auto& icon : icons_) icon->handle(e);
      },
      [onClosed = std::move(onClosed)] {
        platform::reportError("the X display closed, so the tray icon can no longer be seen");
        onClosed();
      });
}

std::shared_ptr<platform::StatusItem> XembedStatusBar::statusItemWithLength(double length) {
  auto item = std::make_shared<platform::StatusItem>(length);
  icons_.push_back(std::make_unique<TrayIcon>(*connection_, event_, item));
  return item;
}

}  // namespace velmora::xembed
