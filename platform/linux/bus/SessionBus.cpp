#include "platform/linux/bus/SessionBus.h"

#include <systemd/sd-event.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/linux/bus/BusFailure.h"
#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

namespace {
// A peer that does not answer must not stall the main loop for the default 25 s.
constexpr uint64_t methodCallTimeoutUsec = 2'000'000;
// How long a bus socket may take to authenticate us; sd-bus would wait 90 s.
constexpr std::chrono::milliseconds connectTimeout{2000};

// Drives the connection until it is authenticated and has its unique name, so a
// socket that accepts but never answers counts as no bus instead of stalling
// the first call.
bool waitUntilReady(sd_bus* bus) {
  const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
  while (sd_bus_is_ready(bus) <= 0) {
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return false;
    if (processed > 0) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || sd_bus_wait(bus, static_cast<uint64_t>(left.count())) < 0) return false;
  }
  return true;
}
}  // namespace

SessionBus::SessionBus(sd_event* loop) {
  if (loop) {
    loop_.reset(sd_event_ref(loop));
  } else if (const int r = sd_event_default(&loop); r < 0) {
    platform::reportErrno(r, "cannot set up the session bus's loop: sd_event_default");
    return;
  } else {
    loop_.reset(loop);
  }
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) return;
  // Until it is ready, closed without a flush: that would wait for a silent peer.
  std::unique_ptr<sd_bus, Released<sd_bus_close_unref>> bus(raw);
  if (!waitUntilReady(raw)) return;
  if (const int r = sd_bus_set_method_call_timeout(raw, methodCallTimeoutUsec); r < 0) {
    platform::reportErrno(r, "cannot set the session bus's call timeout");
    return;
  }
  if (const int r = sd_bus_attach_event(raw, loop_.get(), SD_EVENT_PRIORITY_NORMAL); r < 0) {
    platform::reportErrno(r, "cannot attach the session bus to the main loop");
    return;
  }
  bus_.reset(bus.release());
}

SessionBus::~SessionBus() = default;

SessionBus::NameRequest SessionBus::requestName(const std::string& bundleId) {
  if (!bus_) return NameRequest::NoBus;
  const int r = sd_bus_request_name(bus_.get(), bundleId.c_str(), 0);
  if (r > 0 || r == -EALREADY) return NameRequest::Owned;
  if (r == -EEXIST) return NameRequest::AlreadyOwned;
  reportBusErrno(bus_.get(), r, "cannot take the name " + bundleId + " on the session bus");
  return NameRequest::NoBus;
}

}  // namespace velmora::linux_platform
