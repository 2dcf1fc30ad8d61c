#include "platform/xembed/XembedStatusBar.h"

#include <unistd.h>

#include <string>

#include "platform/linux/CallbackGuard.h"
#include "platform/services/ErrorReport.h"
#include "platform/tray/TrayHostProbe.h"
#include "platform/tray/TrayStatusBar.h"

namespace velmora::xembed {

bool hasTrayManager(const XConnection& connection) {
  return connection.selectionOwner(connection.atom("_NET_SYSTEM_TRAY_S" + std::to_string(connection.screenNumber()))) !=
         XCB_WINDOW_NONE;
}

XembedStatusBar::XembedStatusBar(std::unique_ptr<XConnection> connection, sd_event* event, sd_bus* bus,
                                 const platform::Bundle& bundle, std::function<void()> onClosed)
    : connection_(std::move(connection)),
      event_(event),
      bus_(bus),
      id_(tray::itemIdOf(bundle)),
      writeLimit_(bus, event),
      appearance_(bus,
                  [this](platform::Appearance) {
                    for (const Placed& placed : items_)
                      if (placed.icon) placed.icon->appearanceChanged();
                  }),
      move_(event, [this] { placeAll(); }),
      host_(bus, tray::statusNotifierWatcher, [this](bool owned) {
        hostPresent_ = owned;
        move_.schedule();
      }) {
  connection_->attach(
      event,
      [this](const xcb_generic_event_t& e) {
        for (const Placed& placed : items_)
          if (placed.icon) placed.icon->handle(e);
      },
      [onClosed = std::move(onClosed)] {
        platform::reportError("the X display closed, so the tray icon can no longer be seen");
        onClosed();
      });
  if (!bus_) return;
  // sd-bus tells of a lost connection with this local signal, never sent over
  // the bus: no host can show an item then, and the X tray takes it back.
  sd_bus_slot* slot = nullptr;
  if (const int r =
          sd_bus_match_signal_async(bus_, &slot, nullptr, "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local",
                                    "Disconnected", &XembedStatusBar::busDisconnected, nullptr, this);
      r < 0)
    platform::reportErrno(r, "cannot follow the session bus connection");
  else
    disconnectMatch_.reset(slot);
}

int XembedStatusBar::busDisconnected(sd_bus_message*, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("taking the item back into the X tray", [&] {
    auto* self = static_cast<XembedStatusBar*>(userdata);
    self->hostPresent_ = false;
    self->move_.schedule();
  });
}

XembedStatusBar::~XembedStatusBar() = default;

std::shared_ptr<platform::StatusItem> XembedStatusBar::statusItemWithLength(double length) {
  items_.push_back({std::make_shared<platform::StatusItem>(length), nullptr, nullptr});
  place(items_.back(), items_.size());
  return items_.back().item;
}

void XembedStatusBar::placeAll() {
  for (std::size_t i = 0; i < items_.size(); ++i) place(items_[i], i + 1);
}

void XembedStatusBar::place(Placed& placed, std::size_t number) {
  // The one shown before lets go of the item before the other takes it.
  if (hostPresent_ && !placed.notifierItem) {
    placed.icon.reset();
    placed.notifierItem = std::make_unique<tray::StatusNotifierItem>(bus_, event_, placed.item, id_,
                                                                     tray::statusNotifierItemName(getpid(), number));
  } else if (!hostPresent_ && !placed.icon) {
    placed.notifierItem.reset();
    placed.icon = std::make_unique<TrayIcon>(*connection_, event_, placed.item, appearance_);
  }
}

}  // namespace velmora::xembed
