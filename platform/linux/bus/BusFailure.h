#pragma once

#include <systemd/sd-bus.h>

#include <string_view>

#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

// Reports a failure on `bus` unless the connection itself has gone: then every
// call fails at once, and the one line about that comes from sd-bus's
// Disconnected signal (the tray ends on it; the terminal bar goes on without
// a bus), not from each call that was under way.
inline void reportBusError(sd_bus* bus, std::string_view message) {
  if (sd_bus_is_open(bus) > 0) platform::reportError(message);
}

// As reportBusError, with the system's text for `error`.
inline void reportBusErrno(sd_bus* bus, int error, std::string_view message) {
  if (sd_bus_is_open(bus) > 0) platform::reportErrno(error, message);
}

}  // namespace velmora::linux_platform
