#include "platform/linux/frontend/TrayHostWatch.h"

#include "platform/services/ErrorReport.h"
#include "platform/tray/TrayHostProbe.h"

namespace velmora::linux_platform {

namespace {

constexpr const char* usualFix =
    "GNOME needs an AppIndicator/StatusNotifierItem extension; i3bar and polybar trays take no such items: "
    "run Velmora in a terminal to use the terminal bar";

}  // namespace

TrayHostWatch::TrayHostWatch(sd_bus* bus, sd_event* event, bool hostPresent, std::function<void()> busGone)
    : bus_(bus), busGone_(std::move(busGone)), notifier_(bus), host_(bus, tray::statusNotifierWatcher, [](bool owned) {
        if (!owned) platform::reportError("the StatusNotifierItem host went away; waiting for it to come back");
      }) {
  // sd-bus tells of a lost connection with this local signal, never sent over the bus.
  sd_bus_slot* slot = nullptr;
  const int r =
      sd_bus_match_signal_async(bus_, &slot, nullptr, "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local",
                                "Disconnected", &TrayHostWatch::disconnected, nullptr, this);
  if (r < 0)
    platform::reportErrno(r, "cannot follow the session bus connection");
  else
    disconnectMatch_.reset(slot);
  if (hostPresent) return;

  platform::reportError(std::string("no StatusNotifierItem host (a desktop tray) is running; waiting for one to "
                                    "show the figures. ") +
                        usualFix);
  sd_event_source* timer = nullptr;
  if (const int r = sd_event_add_time_relative(event, &timer, CLOCK_MONOTONIC, notificationDelayUsec, 0,
                                               &TrayHostWatch::stillWaiting, this);
      r < 0)
    platform::reportErrno(r, "cannot set the timer of the desktop notification about the missing tray");
  else
    notificationTimer_.reset(timer);
}

int TrayHostWatch::disconnected(sd_bus_message*, void* userdata, sd_bus_error*) {
  auto& watch = *static_cast<TrayHostWatch*>(userdata);
  platform::reportError("the session bus went away, so no tray can show the figures any more; ending");
  if (watch.busGone_) watch.busGone_();
  return 0;
}

int TrayHostWatch::stillWaiting(sd_event_source*, std::uint64_t, void* userdata) {
  auto& watch = *static_cast<TrayHostWatch*>(userdata);
  sd_bus_slot* slot = nullptr;
  // Asked again now, rather than counted from what was seen: a host that came
  // between the first look and the watch starting counts too.
  if (const int r = sd_bus_call_method_async(watch.bus_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "NameHasOwner", &TrayHostWatch::hostAnswered,
                                             userdata, "s", tray::statusNotifierWatcher);
      r < 0)
    platform::reportErrno(r, "cannot ask the session bus whether a tray has come");
  else
    watch.hostQuery_.reset(slot);
  return 0;
}

int TrayHostWatch::hostAnswered(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& watch = *static_cast<TrayHostWatch*>(userdata);
  watch.hostQuery_.reset();
  int hostPresent = 0;
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "b", &hostPresent) < 0 ||
      hostPresent)
    return 0;
  watch.notifier_.notifyIfServed(
      "Velmora is waiting for a tray",
      std::string("No StatusNotifierItem host is running to show its figures. ") + usualFix + ".");
  return 0;
}

}  // namespace velmora::linux_platform
