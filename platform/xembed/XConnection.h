#pragma once

#include <systemd/sd-event.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/SdHandles.h"
#include "platform/linux/loop/EndOfTurn.h"

namespace velmora::xembed {

// The connection to the X display, read on the program's loop: every event is
// handed to the event handler; requests are flushed at the end of each turn.
// When the display closes, the closed handler runs once.
class XConnection {
 public:
  // The display named by $DISPLAY, or null after a line on why it cannot be
  // opened. Only a display whose screen has a tray manager is worth opening.
  static std::unique_ptr<XConnection> open();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_screen_t* screen() const { return screen_; }
  int screenNumber() const { return screenNumber_; }
  // The atom of `name`, made if the server has none yet; XCB_ATOM_NONE on failure.
  xcb_atom_t atom(const std::string& name) const;
  // The atom of the screen's system tray selection, _NET_SYSTEM_TRAY_S<screen>.
  xcb_atom_t traySelection() const { return atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber_)); }
  // The window owning the selection `atom`, or XCB_WINDOW_NONE.
  xcb_window_t selectionOwner(xcb_atom_t atom) const;

  void attach(linux_platform::EventLoop& loop, std::function<void(const xcb_generic_event_t&)> onEvent,
              std::function<void()> onClosed);
  bool closed() const { return xcb_connection_has_error(connection_) != 0; }

 private:
  XConnection(xcb_connection_t* connection, int screenNumber, xcb_screen_t* screen);
  static int onReadable(sd_event_source* source, int fd, uint32_t events, void* self) noexcept;
  void drain(bool read);

  xcb_connection_t* connection_;
  int screenNumber_;
  xcb_screen_t* screen_;
  std::function<void(const xcb_generic_event_t&)> onEvent_;
  std::function<void()> onClosed_;
  linux_platform::EventSource readable_;
  std::unique_ptr<linux_platform::EndOfTurn> turnEnd_;
};

}  // namespace velmora::xembed
