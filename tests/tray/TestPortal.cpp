// A desktop settings portal for tests, as xdg-desktop-portal serves one: it
// owns org.freedesktop.portal.Desktop and answers Read and ReadOne for
// org.freedesktop.appearance color-scheme. Tests change the preference through
// SetColorScheme on org.velmora.TestPortal, which emits SettingChanged as the
// real portal does when the user switches.
//   --color-scheme N   the preference at start (default 0, none)
//   --no-read-one      an older portal: only Read, no ReadOne
//   --no-key           the portal knows no such setting
//   --as-string        the value comes as a string, not the portal's uint32
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/SdHandles.h"
#include "tests/support/TestService.h"

namespace {

using velmora::linux_platform::BusMessage;

constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

struct Portal {
  sd_bus* bus = nullptr;
  std::uint32_t scheme = 0;
  bool readOne = true;
  bool hasKey = true;
  bool asString = false;
};

bool isColorScheme(sd_bus_message* call, int& r) {
  const char* space = nullptr;
  const char* key = nullptr;
  r = sd_bus_message_read(call, "ss", &space, &key);
  return r >= 0 && std::strcmp(space, "org.freedesktop.appearance") == 0 && std::strcmp(key, "color-scheme") == 0;
}

int appendValue(sd_bus_message* m, const Portal& portal) {
  if (portal.asString) return sd_bus_message_append(m, "v", "s", std::to_string(portal.scheme).c_str());
  return sd_bus_message_append(m, "v", "u", portal.scheme);
}

int answer(sd_bus_message* call, Portal& portal, bool nested, sd_bus_error* error) {
  int r = 0;
  if (!isColorScheme(call, r) || !portal.hasKey) {
    if (r < 0) return r;
    return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
  }
  sd_bus_message* raw = nullptr;
  r = sd_bus_message_new_method_return(call, &raw);
  const BusMessage reply(raw);
  if (r >= 0 && nested) r = sd_bus_message_open_container(raw, 'v', "v");
  if (r >= 0) r = appendValue(raw, portal);
  if (r >= 0 && nested) r = sd_bus_message_close_container(raw);
  if (r >= 0) r = sd_bus_send(nullptr, raw, nullptr);
  return r < 0 ? r : 1;
}

int readOne(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  auto* portal = static_cast<Portal*>(userdata);
  if (!portal->readOne) return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_METHOD, "No such method 'ReadOne'");
  return answer(call, *portal, false, error);
}

int read(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  return answer(call, *static_cast<Portal*>(userdata), true, error);
}

int setColorScheme(sd_bus_message* call, void* userdata, sd_bus_error*) {
  auto* portal = static_cast<Portal*>(userdata);
  int r = sd_bus_message_read(call, "u", &portal->scheme);
  if (r < 0) return r;
  sd_bus_message* raw = nullptr;
  r = sd_bus_message_new_signal(portal->bus, &raw, portalPath, settingsInterface, "SettingChanged");
  const BusMessage signal(raw);
  if (r >= 0) r = sd_bus_message_append(raw, "ss", "org.freedesktop.appearance", "color-scheme");
  if (r >= 0) r = appendValue(raw, *portal);
  if (r >= 0) r = sd_bus_send(portal->bus, raw, nullptr);
  if (r < 0) return r;
  return sd_bus_reply_method_return(call, "");
}

int version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "u", static_cast<Portal*>(userdata)->readOne ? 2u : 1u);
}

const sd_bus_vtable settingsVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Read", "ss", "v", read, 0),
    SD_BUS_METHOD("ReadOne", "ss", "v", readOne, 0),
    SD_BUS_PROPERTY("version", "u", version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable controlVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetColorScheme", "u", "", setColorScheme, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
  Portal portal;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--color-scheme" && i + 1 < argc)
      portal.scheme = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--no-read-one")
      portal.readOne = false;
    else if (arg == "--no-key")
      portal.hasKey = false;
    else if (arg == "--as-string")
      portal.asString = true;
  }
  return velmora::testing::serveOnSessionBus(portal.bus, "serving", [&](sd_bus* bus) {
    return sd_bus_add_object_vtable(bus, nullptr, portalPath, settingsInterface, settingsVtable, &portal) >= 0 &&
           sd_bus_add_object_vtable(bus, nullptr, portalPath, "org.velmora.TestPortal", controlVtable, &portal) >= 0 &&
           sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) >= 0;
  });
}
