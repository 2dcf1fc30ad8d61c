// A desktop notification server for tests, as a desktop runs one: it owns
// org.freedesktop.Notifications and prints each notification it is asked to
// show as one line, "notify SUMMARY | BODY", on standard output.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>

#include "tests/support/TestService.h"

namespace {

constexpr const char* serverName = "org.freedesktop.Notifications";
constexpr const char* notificationsPath = "/org/freedesktop/Notifications";

int notify(sd_bus_message* call, void*, sd_bus_error*) {
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  std::uint32_t replaces = 0;
  const int r = sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body);
  if (r < 0) return r;
  static std::uint32_t lastId = 0;
  std::printf("notify %s | %s\n", summary, body);
  std::fflush(stdout);
  return sd_bus_reply_method_return(call, "u", ++lastId);
}

int capabilities(sd_bus_message* call, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "as", 1, "body");
}

const sd_bus_vtable vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, 0),
    SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main() {
  sd_bus* bus = nullptr;
  return velmora::testing::serveOnSessionBus(bus, "serving", [](sd_bus* served) {
    const int r = sd_bus_add_object_vtable(served, nullptr, notificationsPath, serverName, vtable, nullptr);
    return r >= 0 && sd_bus_request_name(served, serverName, 0) >= 0;
  });
}
