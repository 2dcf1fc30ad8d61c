#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <functional>
#include <memory>

#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/NameOwnerWatch.h"
#include "platform/linux/frontend/DesktopNotifier.h"

namespace velmora::linux_platform {

// Keeps a tray that nobody may see from going unnoticed. Started without a
// host, it says once on standard error how to see the figures now (end this
// process by its id, run Velmora in a terminal) and what it waits for; if
// there is still no host after a while, it says the same as a desktop
// notification, where a notification server runs. Each time the host goes
// away and stays away while the bus lives on it says so once (the tray
// registers again when a host comes back). When the session bus itself goes
// away nothing can ever show the tray again: it says that alone, in one line,
// and runs `busGone`.
class TrayHostWatch {
 public:
  // How long a host may take to appear (a panel starting at login) before
  // the desktop notification.
  static constexpr std::uint64_t notificationDelayUsec = 10'000'000;
  // How long a host must stay away before that is said: at a session's end
  // the panel and the bus go within moments of each other, which is one
  // event, the bus going, and one line.
  static constexpr std::uint64_t hostGoneDelayUsec = 1'000'000;

  TrayHostWatch(sd_bus* bus, sd_event* event, bool hostPresent, std::function<void()> busGone);
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

 private:
  static int disconnected(sd_bus_message* message, void* userdata, sd_bus_error* error) noexcept;
  static int goneAtStart(sd_event_source* source, void* userdata) noexcept;
  void endWithTheBus();
  static int stillWaiting(sd_event_source* source, std::uint64_t usec, void* userdata) noexcept;
  static int hostAnswered(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  static int hostStayedAway(sd_event_source* source, std::uint64_t usec, void* userdata) noexcept;
  void hostOwnerChanged(bool owned);

  sd_bus* bus_;
  sd_event* event_;
  std::function<void()> busGone_;
  DesktopNotifier notifier_;
  NameOwnerWatch host_;
  BusSlot disconnectMatch_;
  BusSlot hostQuery_;
  EventSource notificationTimer_;
  EventSource hostGoneTimer_;
  EventSource busGoneAtStart_;
};

}  // namespace velmora::linux_platform
