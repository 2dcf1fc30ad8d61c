// A StatusNotifierWatcher for tests, as a panel runs one: it owns the
// watcher's name and, as the panel's tray, a host's name
// (org.kde.StatusNotifierHost-<pid>-1), takes registrations, forgets items whose
// owner leaves the bus, and prints one line per registration on standard
// output. Started under a panel's program name (a link named "waybar", say) it
// passes for that panel.
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestService.h"

namespace {

constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";

struct Watcher {
  sd_bus* bus = nullptr;
  std::vector<std::string> items;
};

int registerItem(sd_bus_message* call, void* userdata, sd_bus_error*) {
  auto* watcher = static_cast<Watcher*>(userdata);
  const char* service = nullptr;
  int r = sd_bus_message_read(call, "s", &service);
  if (r < 0) return r;
  // Items may name themselves by bus name or by object path on their own connection.
  std::string entry = service;
  if (!entry.empty() && entry[0] == '/') entry = std::string(sd_bus_message_get_sender(call)) + entry;
  if (std::find(watcher->items.begin(), watcher->items.end(), entry) == watcher->items.end())
    watcher->items.push_back(entry);
  std::printf("registered %s\n", entry.c_str());
  std::fflush(stdout);
  sd_bus_emit_signal(watcher->bus, "/StatusNotifierWatcher", watcherName, "StatusNotifierItemRegistered", "s",
                     entry.c_str());
  return sd_bus_reply_method_return(call, "");
}

int registerHost(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, ""); }

int property(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply, void* userdata,
             sd_bus_error*) {
  auto* watcher = static_cast<Watcher*>(userdata);
  const std::string property = name;
  if (property == "IsStatusNotifierHostRegistered") return sd_bus_message_append(reply, "b", 1);
  if (property == "ProtocolVersion") return sd_bus_message_append(reply, "i", 0);
  int r = sd_bus_message_open_container(reply, 'a', "s");
  for (const auto& item : watcher->items)
    if (r >= 0) r = sd_bus_message_append(reply, "s", item.c_str());
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
  auto* watcher = static_cast<Watcher*>(userdata);
  const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0 || *newOwner) return 0;
  const std::string gone = name;
  std::erase_if(watcher->items, [&](const std::string& item) {
    const bool match = item == gone || item.rfind(gone + "/", 0) == 0;
    if (match)
      sd_bus_emit_signal(watcher->bus, "/StatusNotifierWatcher", watcherName, "StatusNotifierItemUnregistered", "s",
                         item.c_str());
    return match;
  });
  return 0;
}

const sd_bus_vtable vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", registerItem, 0),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", registerHost, 0),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", property, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", property, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", property, 0, 0),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main() {
  Watcher watcher;
  return velmora::testing::serveOnSessionBus(watcher.bus, "watching", [&](sd_bus* bus) {
    if (sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher", watcherName, vtable, &watcher) < 0)
      return false;
    sd_bus_match_signal(bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameOwnerChanged", ownerChanged, &watcher);
    const std::string hostName = "org.kde.StatusNotifierHost-" + std::to_string(getpid()) + "-1";
    return sd_bus_request_name(bus, watcherName, 0) >= 0 && sd_bus_request_name(bus, hostName.c_str(), 0) >= 0;
  });
}
