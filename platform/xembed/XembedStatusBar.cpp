#include "platform/xembed/XembedStatusBar.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/loop/EventLoop.h"
#include "platform/services/ErrorReport.h"
#include "platform/tray/TrayHostProbe.h"
#include "platform/tray/TrayStatusBar.h"

namespace velmora::xembed {

bool hasTrayManager(const XConnection& connection) {
  return connection.selectionOwner(connection.traySelection()) != XCB_WINDOW_NONE;
}

XembedStatusBar::XembedStatusBar(std::unique_ptr<XConnection> connection, linux_platform::EventLoop& loop, sd_bus* bus,
                                 const platform::Bundle& bundle, std::function<void()> onClosed,
                                 std::function<void()> onXTrayFound)
    : connection_(std::move(connection)),
      loop_(loop),
      bus_(bus),
      id_(tray::itemIdOf(bundle)),
      writeLimit_(bus, loop.event()),
      appearance_(bus,
                  [this](platform::Appearance) {
                    for (const Placed& placed : items_)
                      if (placed.icon) placed.icon->appearanceChanged();
                  }),
      manager_(connection_->atom("MANAGER")),
      selection_(connection_->traySelection()),
      onXTrayFound_(std::move(onXTrayFound)),
      move_(loop, [this] { placeAll(); }),
      host_(bus, tray::statusNotifierWatcher, [this](bool owned) {
        hostPresent_ = owned;
        move_.schedule();
      }) {
  // A new tray manager announces itself to the root window's structure
  // listeners. Asked for before the look for one, so that a manager coming
  // in between is announced.
  const uint32_t rootEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_change_window_attributes(connection_->get(), connection_->screen()->root, XCB_CW_EVENT_MASK, rootEvents);
  // Without a bus no watcher can come: the X tray is the only place.
  xTray_ = !bus_ || hasTrayManager(*connection_);
  // One that came after the start chose to wait is taken as announced.
  if (xTray_ && onXTrayFound_) move_.schedule();
  connection_->attach(
      loop, [this](const xcb_generic_event_t& e) { handle(e); },
      [this, onClosed = std::move(onClosed)] {
        // Before any X tray came, the items wait on the bus alone, as with no display.
        if (!xTray_) return;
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

void XembedStatusBar::handle(const xcb_generic_event_t& event) {
  for (const Placed& placed : items_)
    if (placed.icon) placed.icon->handle(event);
  if (!xTray_ && announcedTrayManager(event, manager_, selection_) != XCB_WINDOW_NONE) {
    xTray_ = true;
    move_.schedule();
  }
}

std::shared_ptr<platform::StatusItem> XembedStatusBar::statusItemWithLength(double length) {
  items_.push_back({std::make_shared<platform::StatusItem>(length), nullptr, nullptr});
  place(items_.back(), items_.size());
  return items_.back().item;
}

void XembedStatusBar::placeAll() {
  for (std::size_t i = 0; i < items_.size(); ++i) place(items_[i], i + 1);
  if (xTray_ && onXTrayFound_) std::exchange(onXTrayFound_, nullptr)();
}

void XembedStatusBar::place(Placed& placed, std::size_t number) {
  const bool inXTray = xTray_ && !hostPresent_;
  // The one shown before lets go of the item before the other takes it.
  if (!inXTray && !placed.notifierItem) {
    placed.icon.reset();
    placed.notifierItem = std::make_unique<tray::StatusNotifierItem>(bus_, loop_.event(), placed.item, id_,
                                                                     tray::statusNotifierItemName(getpid(), number));
  } else if (inXTray && !placed.icon) {
    placed.notifierItem.reset();
    placed.icon = std::make_unique<TrayIcon>(*connection_, loop_, placed.item, appearance_);
  }
}

}  // namespace velmora::xembed
