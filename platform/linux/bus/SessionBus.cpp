#include "platform/linux/bus/SessionBus.h"

#include <systemd/sd-event.h>

#include <cerrno>
#include <cstdint>

namespace velmora::linux_platform {

namespace {
// A peer that does not answer must not stall the main loop for the default 25 s.
constexpr uint64_t kMethodCallTimeoutUsec = 2'000'000;
}  // namespace

SessionBus::SessionBus() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return;
  if (sd_bus_set_method_call_timeout(bus, kMethodCallTimeoutUsec) < 0 ||
      sd_bus_attach_event(bus, nullptr, SD_EVENT_PRIORITY_NORMAL) < 0) {
    sd_bus_flush_close_unref(bus);
    return;
  }
  bus_ = bus;
}

SessionBus::~SessionBus() { sd_bus_flush_close_unref(bus_); }

SessionBus::NameRequest SessionBus::requestName(const std::string& bundleId) {
  if (!bus_) return NameRequest::NoBus;
  const int r = sd_bus_request_name(bus_, bundleId.c_str(), 0);
  if (r > 0 || r == -EALREADY) return NameRequest::Owned;
  if (r == -EEXIST) return NameRequest::AlreadyOwned;
  return NameRequest::NoBus;
}

}  // namespace velmora::linux_platform
