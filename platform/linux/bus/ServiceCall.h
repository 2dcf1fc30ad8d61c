#pragma once

#include <systemd/sd-bus.h>

namespace velmora::linux_platform {

// sd_bus_call_method_async for a method of a desktop service addressed by its
// well-known name, sent only to a service that runs: the call tells the bus
// not to start one that is merely installed (a portal, a notification server,
// a tray watcher), and fails with no owner instead. Velmora starts no service.
int callRunningService(sd_bus* bus, sd_bus_slot** slot, const char* service, const char* path, const char* interface,
                       const char* member, sd_bus_message_handler_t answered, void* userdata, const char* types, ...);

}  // namespace velmora::linux_platform
