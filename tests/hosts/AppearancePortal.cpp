// The desktop portal's appearance setting for a panel session: owns
// org.freedesktop.portal.Desktop and answers Settings.ReadOne and Read for
// org.freedesktop.appearance color-scheme with the preference it was started
// with: --color-scheme N (0 none, 1 prefer dark, 2 prefer light).
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/bus/BusHandles.h"

namespace {

using velmora::linux_platform::BusMessage;
using velmora::linux_platform::BusRef;

std::uint32_t colorScheme = 0;

// Reads the namespace and key: 1 when they name the colour scheme, else an
// error reply or a negative errno.
int readsColorScheme(sd_bus_message* call, sd_bus_error* error) {
  const char *nameSpace = nullptr, *key = nullptr;
  const int r = sd_bus_message_read(call, "ss", &nameSpace, &key);
  if (r < 0) return r;
  if (std::strcmp(nameSpace, "org.freedesktop.appearance") != 0 || std::strcmp(key, "color-scheme") != 0)
    return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
  return 1;
}

int readOne(sd_bus_message* call, void*, sd_bus_error* error) {
  const int r = readsColorScheme(call, error);
  if (r <= 0) return r;
  return sd_bus_reply_method_return(call, "v", "u", colorScheme);
}

// The older call answers the value wrapped in one more variant.
int read(sd_bus_message* call, void*, sd_bus_error* error) {
  int r = readsColorScheme(call, error);
  if (r <= 0) return r;
  sd_bus_message* made = nullptr;
  r = sd_bus_message_new_method_return(call, &made);
  if (r < 0) return r;
  const BusMessage reply(made);
  r = sd_bus_message_open_container(reply.get(), 'v', "v");
  if (r >= 0) r = sd_bus_message_append(reply.get(), "v", "u", colorScheme);
  if (r >= 0) r = sd_bus_message_close_container(reply.get());
  if (r >= 0) r = sd_bus_send(nullptr, reply.get(), nullptr);
  return r;
}

const sd_bus_vtable vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ReadOne", "ss", "v", readOne, 0),
    SD_BUS_METHOD("Read", "ss", "v", read, 0),
    SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--color-scheme") != 0) {
    std::fprintf(stderr, "usage: %s --color-scheme N\n", argv[0]);
    return 2;
  }
  colorScheme = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  sd_bus* opened = nullptr;
  int r = sd_bus_open_user(&opened);
  const BusRef bus(opened);
  if (r >= 0)
    r = sd_bus_add_object_vtable(bus.get(), nullptr, "/org/freedesktop/portal/desktop",
                                 "org.freedesktop.portal.Settings", vtable, nullptr);
  if (r >= 0) r = sd_bus_request_name(bus.get(), "org.freedesktop.portal.Desktop", 0);
  // Serves until the bus goes away or a signal ends it.
  while (r >= 0) {
    r = sd_bus_process(bus.get(), nullptr);
    if (r == 0) r = sd_bus_wait(bus.get(), UINT64_MAX);
  }
  if (r == -ECONNRESET || r == -ENOTCONN) return 0;
  std::fprintf(stderr, "portal: %s\n", std::strerror(-r));
  return 1;
}
