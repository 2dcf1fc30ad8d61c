#include "platform/linux/bus/ServiceCall.h"

#include <cstdarg>

#include "platform/linux/SdHandles.h"

namespace velmora::linux_platform {

int callRunningService(sd_bus* bus, sd_bus_slot** slot, const char* service, const char* path, const char* interface,
                       const char* member, sd_bus_message_handler_t answered, void* userdata, const char* types, ...) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus, &raw, service, path, interface, member);
  if (r < 0) return r;
  const BusMessage call(raw);
  if (r = sd_bus_message_set_auto_start(raw, 0); r < 0) return r;
  va_list arguments;
  va_start(arguments, types);
  r = sd_bus_message_appendv(raw, types, arguments);
  va_end(arguments);
  if (r < 0) return r;
  // 0: the connection's own call timeout.
  return sd_bus_call_async(bus, slot, raw, answered, userdata, 0);
}

}  // namespace velmora::linux_platform
