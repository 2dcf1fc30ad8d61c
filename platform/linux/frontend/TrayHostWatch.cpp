#include "platform/linux/frontend/TrayHostWatch.h"

#include <unistd.h>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/frontend/WaitingAdvice.h"
#include "platform/services/ErrorReport.h"
#include "platform/tray/TrayHostProbe.h"

namespace velmora::linux_platform {

TrayHostWatch::TrayHostWatch(sd_bus* bus, sd_event* event, bool hostPresent, std::function<void()> busGone)
    : bus_(bus),
      event_(event),
      busGone_(std::move(busGone)),
      notifier_(bus),
      host_(bus, tray::statusNotifierWatcher, [this](bool owned) { hostOwnerChanged(owned); }) {
  // sd-bus tells of a lost connection with this local signal, never sent over the bus.
  sd_bus_slot* slot = nullptr;
  const int r =
      sd_bus_match_signal_async(bus_, &slot, nullptr, "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local",
                                "Disconnected", &TrayHostWatch::disconnected, nullptr, this);
  if (r >= 0) {
    disconnectMatch_.reset(slot);
  } else if (sd_bus_is_open(bus_) > 0) {
    platform::reportErrno(r, "cannot follow the session bus connection");
  } else {
    // Gone already, while the program started: said and ended as soon as the loop runs.
    sd_event_source* gone = nullptr;
    if (sd_event_add_defer(event, &gone, &TrayHostWatch::goneAtStart, this) >= 0) busGoneAtStart_.reset(gone);
    return;
  }
  if (hostPresent) return;

  // The advice first: a desktop's log or a narrow terminal may show only the start.
  platform::reportError(
      "to see the figures now, " + endItAndRunInATerminal(::getpid(), "this Velmora") +
      "; until then it waits, unseen, for a StatusNotifierItem host (a desktop tray): " + traysThatShowNoItem);
  sd_event_source* timer = nullptr;
  if (const int r = sd_event_add_time_relative(event, &timer, CLOCK_MONOTONIC, notificationDelayUsec, 0,
                                               &TrayHostWatch::stillWaiting, this);
      r < 0)
    platform::reportErrno(r, "cannot set the timer of the desktop notification about the missing tray");
  else
    notificationTimer_.reset(timer);
}

int TrayHostWatch::disconnected(sd_bus_message*, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("handling the end of the session bus",
                                 [&] { static_cast<TrayHostWatch*>(userdata)->endWithTheBus(); });
}

int TrayHostWatch::goneAtStart(sd_event_source*, void* userdata) noexcept {
  return linux_platform::guarded("handling a session bus gone at start",
                                 [&] { static_cast<TrayHostWatch*>(userdata)->endWithTheBus(); });
}

void TrayHostWatch::endWithTheBus() {
  busGoneAtStart_.reset();
  platform::reportError("the session bus went away, so no tray can show the figures any more; ending");
  if (busGone_) busGone_();
}

void TrayHostWatch::hostOwnerChanged(bool owned) {
  if (owned) {
    hostGoneTimer_.reset();
    return;
  }
  sd_event_source* timer = nullptr;
  if (const int r = sd_event_add_time_relative(event_, &timer, CLOCK_MONOTONIC, hostGoneDelayUsec, 0,
                                               &TrayHostWatch::hostStayedAway, this);
      r < 0) {
    platform::reportErrno(r, "cannot time the line about the StatusNotifierItem host going away");
    return;
  }
  hostGoneTimer_.reset(timer);
}

int TrayHostWatch::hostStayedAway(sd_event_source*, std::uint64_t, void* userdata) noexcept {
  return linux_platform::guarded("waiting for a tray host", [&] {
    auto& watch = *static_cast<TrayHostWatch*>(userdata);
    watch.hostGoneTimer_.reset();
    if (sd_bus_is_open(watch.bus_) > 0)
      platform::reportError("the StatusNotifierItem host went away; waiting for it to come back");
  });
}

int TrayHostWatch::stillWaiting(sd_event_source*, std::uint64_t, void* userdata) noexcept {
  return linux_platform::guarded("waiting for a tray host", [&] {
    auto& watch = *static_cast<TrayHostWatch*>(userdata);
    sd_bus_slot* slot = nullptr;
    // Asked again now, rather than counted from what was seen: a host that came
    // between the first look and the watch starting counts too.
    if (const int r = sd_bus_call_method_async(watch.bus_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "NameHasOwner", &TrayHostWatch::hostAnswered,
                                               userdata, "s", tray::statusNotifierWatcher);
        r < 0)
      reportBusErrno(watch.bus_, r, "cannot ask the session bus whether a tray has come");
    else
      watch.hostQuery_.reset(slot);
  });
}

int TrayHostWatch::hostAnswered(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("asking for a tray host", [&]() -> int {
    auto& watch = *static_cast<TrayHostWatch*>(userdata);
    watch.hostQuery_.reset();
    int hostPresent = 0;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "b", &hostPresent) < 0 ||
        hostPresent)
      return 0;
    // The advice first: Budgie's bubble, for one, shows only the summary and one more line.
    watch.notifier_.notifyIfServed(
        "Velmora is waiting for a tray",
        "To see the figures now, " + endItAndRunInATerminal(::getpid(), "it") +
            ". It waits for a StatusNotifierItem host (a desktop tray): " + traysThatShowNoItem + ".");
    return 0;
  });
}

}  // namespace velmora::linux_platform
