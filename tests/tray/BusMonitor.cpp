#include "tests/tray/BusMonitor.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace velmora::testing {

namespace {

constexpr const char* markName = "org.velmora.test.MonitorMark";

}  // namespace

BusMonitor::BusMonitor(const std::string& sender) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  sd_bus* raw = nullptr;
  if (!address || sd_bus_new(&raw) < 0) throw std::runtime_error("no session bus to monitor");
  monitor_.reset(raw);
  if (sd_bus_set_address(raw, address) < 0 || sd_bus_set_bus_client(raw, 1) < 0 || sd_bus_set_monitor(raw, 1) < 0 ||
      sd_bus_start(raw) < 0)
    throw std::runtime_error("cannot connect a monitor to the session bus");
  sd_bus* mark = nullptr;
  if (sd_bus_open_user(&mark) < 0) throw std::runtime_error("no session bus for the monitor's marks");
  marker_.reset(mark);
  // The sender's calls to the daemon, and the marks that tell how far the copies have come.
  const std::string watched = "type='method_call',destination='org.freedesktop.DBus',sender='" + sender + "'";
  const std::string marks = "type='method_call',member='NameHasOwner',arg0='" + std::string(markName) + "'";
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(raw, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.Monitoring", "BecomeMonitor") < 0)
    throw std::runtime_error("cannot ask to monitor the session bus");
  const linux_platform::BusMessage request(call);
  if (sd_bus_message_append(call, "asu", 2, watched.c_str(), marks.c_str(), 0u) < 0 ||
      sd_bus_call(raw, call, 0, nullptr, nullptr) < 0)
    throw std::runtime_error("the session bus refused a monitor");
}

int BusMonitor::calls(const std::string& member) {
  catchUp();
  const auto it = calls_.find(member);
  return it == calls_.end() ? 0 : it->second;
}

void BusMonitor::catchUp() {
  // The daemon copies each call to monitors as it takes the call, in the order
  // it takes them: once the mark arrives, everything before it has too.
  const int wanted = ++marksSent_;
  if (sd_bus_call_method(marker_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", nullptr, nullptr, "s", markName) < 0)
    throw std::runtime_error("cannot mark the monitored bus");
  while (marksSeen_ < wanted) {
    sd_bus_message* raw = nullptr;
    const int r = sd_bus_process(monitor_.get(), &raw);
    if (r < 0) throw std::runtime_error("the monitor lost the session bus");
    const linux_platform::BusMessage message(raw);
    std::uint8_t type = 0;
    if (raw && sd_bus_message_get_type(raw, &type) >= 0 && type == SD_BUS_MESSAGE_METHOD_CALL) {
      const char* member = sd_bus_message_get_member(raw);
      if (std::string(member ? member : "") == "NameHasOwner" && sd_bus_message_has_signature(raw, "s")) {
        const char* name = nullptr;
        if (sd_bus_message_read(raw, "s", &name) >= 0 && std::string(name) == markName) {
          ++marksSeen_;
          continue;
        }
      }
      if (member) ++calls_[member];
    }
    if (r == 0 && sd_bus_wait(monitor_.get(), 10'000'000) <= 0)
      throw std::runtime_error("the monitor's mark did not come back from the bus");
  }
}

}  // namespace velmora::testing
