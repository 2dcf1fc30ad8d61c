#pragma once

namespace velmora::linux_platform {

// Where the status item can be seen in this session.
enum class FrontEnd {
  Tray,         // a host shows StatusNotifierItems
  XembedTray,   // an icon in the X screen's system tray (no StatusNotifierItem host)
  Terminal,     // the bar at the top of this terminal
  WaitForHost,  // the tray all the same, waiting for a host (or, on an X display, its system tray) to appear
  None,         // nowhere: no session bus, no terminal
};

// The tray whenever a host shows it; otherwise an icon in the X screen's
// system tray when it has one; otherwise this terminal when it can draw the
// bar; otherwise, on a session bus, the tray, waiting for a host (at login the
// panel may start after Velmora), and for an X system tray where a display is open.
FrontEnd chooseFrontEnd(bool sessionBus, bool trayHost, bool xembedTray, bool usableTerminal);

}  // namespace velmora::linux_platform
