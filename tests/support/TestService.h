#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "platform/linux/SdHandles.h"

namespace velmora::testing {

// The main loop of a test's stand-in for a desktop service (a panel's watcher,
// a portal, a notification server): on its own
// connection to the session bus, `setup` exports the service and takes its
// names; the loop then runs until SIGTERM or SIGINT, until the bus goes, or
// until the test that started it dies. Prints `ready` once serving. `bus` is
// the connection while the loop runs.
inline int serveOnSessionBus(sd_bus*& bus, const char* ready, const std::function<bool(sd_bus*)>& setup) {
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 0;
  sd_event* event = nullptr;
  if (sd_event_default(&event) < 0) return 1;
  const linux_platform::EventLoopRef eventRef(event);
  if (sd_bus_open_user(&bus) < 0) return 1;
  const linux_platform::BusConnection connection(bus);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  sd_event_add_signal(event, nullptr, SIGTERM, nullptr, nullptr);
  sd_event_add_signal(event, nullptr, SIGINT, nullptr, nullptr);
  if (sd_bus_attach_event(bus, event, SD_EVENT_PRIORITY_NORMAL) < 0) return 1;
  sd_bus_set_exit_on_disconnect(bus, 1);
  if (!setup(bus)) return 1;
  std::printf("%s\n", ready);
  std::fflush(stdout);
  return sd_event_loop(event) < 0 ? 1 : 0;
}

}  // namespace velmora::testing
