// The desktop portal's appearance setting for a panel session: owns
// org.freedesktop.portal.Desktop and answers Settings.ReadOne and Read for
// org.freedesktop.appearance color-scheme with the number it was started with
// (0 no preference, 1 prefer dark, 2 prefer light).
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

std::uint32_t colorScheme = 0;

// Reads the namespace and key; true when they name the colour scheme.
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
  const int r = readsColorScheme(call, error);
  if (r <= 0) return r;
  sd_bus_message* reply = nullptr;
  int w = sd_bus_message_new_method_return(call, &reply);
  if (w >= 0) w = sd_bus_message_open_container(reply, 'v', "v");
  if (w >= 0) w = sd_bus_message_append(reply, "v", "u", colorScheme);
  if (w >= 0) w = sd_bus_message_close_container(reply);
  if (w >= 0) w = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return w;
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s COLOR_SCHEME\n", argv[0]);
    return 2;
  }
  colorScheme = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r >= 0) r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/portal/desktop", settingsInterface, vtable,
                                           nullptr);
  if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0);
  // Serves until the bus goes away or a signal ends it.
  while (r >= 0) {
    r = sd_bus_process(bus, nullptr);
    if (r == 0) r = sd_bus_wait(bus, UINT64_MAX);
  }
  if (r != -ECONNRESET && r != -ENOTCONN) std::fprintf(stderr, "portal: %s\n", std::strerror(-r));
  sd_bus_flush_close_unref(bus);
  return 0;
}
