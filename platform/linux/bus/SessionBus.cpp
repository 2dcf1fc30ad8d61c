#include "platform/linux/bus/SessionBus.h"

#include <systemd/sd-event.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace velmora::linux_platform {

namespace {
// A peer that does not answer must not stall the main loop for the default 25 s.
constexpr uint64_t kMethodCallTimeoutUsec = 2'000'000;
// How long a bus socket may take to authenticate us; sd-bus would wait 90 s.
constexpr std::chrono::milliseconds kConnectTimeout{2000};

// Drives the connection until it is authenticated and has its unique name, so a
// socket that accepts but never answers counts as no bus instead of stalling
// the first call.
bool waitUntilReady(sd_bus* bus) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  while (sd_bus_is_ready(bus) <= 0) {
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return false;
    if (processed > 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || sd_bus_wait(bus, static_cast<uint64_t>(left.count())) < 0) return false;
  }
  return true;
}
}  // namespace

SessionBus::SessionBus() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return;
  if (!waitUntilReady(bus) || sd_bus_set_method_call_timeout(bus, kMethodCallTimeoutUsec) < 0 ||
      sd_bus_attach_event(bus, nullptr, SD_EVENT_PRIORITY_NORMAL) < 0) {
    sd_bus_close_unref(bus);  // no flush: that would wait for the silent peer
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
