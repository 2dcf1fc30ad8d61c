#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <string>

#include "platform/linux/SdHandles.h"

namespace velmora::linux_platform {

// The program's connection to the user's session bus, served by the program's
// main loop (by default the thread's default sd-event loop). Without a session
// bus the connection is simply absent: nothing waits, nothing is printed, and
// every user of get() checks for nullptr.
// A bus that is there but cannot be set up, or refuses a name, is reported.
class SessionBus {
 public:
  enum class NameRequest {
    Owned,         // this process now owns the name
    AlreadyOwned,  // another process owns it
    NoBus,         // no bus, or the bus refused the request
  };

  explicit SessionBus(sd_event* loop = nullptr);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  sd_bus* get() const { return bus_.get(); }
  // The loop the connection is served from, there even when the bus is not;
  // null only when no default loop could be had.
  sd_event* loop() const { return loop_.get(); }
  // Takes `bundleId` as a well-known name, neither queueing for it nor taking it over.
  NameRequest requestName(const std::string& bundleId);

 private:
  EventLoopRef loop_;
  // Flushed on the way out, so what was sent before the end still goes.
  BusConnection bus_;
};

}  // namespace velmora::linux_platform
