#include "tests/tray/TrayHost.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace velmora::testing {

using linux_platform::BusMessage;
using Value = std::variant<std::string, bool, std::int32_t>;

namespace {

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* menuInterface = "com.canonical.dbusmenu";
constexpr auto patience = std::chrono::seconds(10);

struct PendingReply {
  BusMessage reply;
  bool done = false;
};

int keepReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* pending = static_cast<PendingReply*>(userdata);
  pending->reply.reset(sd_bus_message_ref(reply));
  pending->done = true;
  return 0;
}

// The bytes of every value left in the current container of `m`: pixmap
// data, strings, numbers (four bytes each), as a panel's read carries them.
int countPayload(sd_bus_message* m, std::size_t& total) {
  for (;;) {
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &type, &contents);
    if (r <= 0) return r;
    if (type == SD_BUS_TYPE_ARRAY && std::string_view(contents) == "y") {
      const void* data = nullptr;
      std::size_t size = 0;
      if ((r = sd_bus_message_read_array(m, 'y', &data, &size)) < 0) return r;
      total += size;
    } else if (type == SD_BUS_TYPE_ARRAY || type == SD_BUS_TYPE_VARIANT || type == SD_BUS_TYPE_STRUCT ||
               type == SD_BUS_TYPE_DICT_ENTRY) {
      if ((r = sd_bus_message_enter_container(m, type, contents)) < 0) return r;
      if ((r = countPayload(m, total)) < 0) return r;
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    } else {
      union {
        const char* text;
        std::uint64_t number;
      } value{};
      if ((r = sd_bus_message_read_basic(m, type, &value)) < 0) return r;
      const bool text = type == SD_BUS_TYPE_STRING || type == SD_BUS_TYPE_OBJECT_PATH || type == SD_BUS_TYPE_SIGNATURE;
      total += text ? std::strlen(value.text) : 4;
    }
  }
}

// Reads one a{sv} of menu properties; values of other types are skipped.
int readProperties(sd_bus_message* m, MenuEntry& entry) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* name = nullptr;
    const char* type = nullptr;
    if ((r = sd_bus_message_read(m, "s", &name)) < 0) return r;
    if ((r = sd_bus_message_peek_type(m, nullptr, &type)) < 0) return r;
    const std::string t = type;
    if ((r = sd_bus_message_enter_container(m, 'v', type)) < 0) return r;
    if (t == "s") {
      const char* s = nullptr;
      r = sd_bus_message_read(m, "s", &s);
      entry.properties[name] = std::string(s);
    } else if (t == "b") {
      int b = 0;
      r = sd_bus_message_read(m, "b", &b);
      entry.properties[name] = b != 0;
    } else if (t == "i") {
      std::int32_t i = 0;
      r = sd_bus_message_read(m, "i", &i);
      entry.properties[name] = i;
    } else {
      r = sd_bus_message_skip(m, type);
    }
    if (r < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

int readLayoutNode(sd_bus_message* m, MenuEntry& entry, std::vector<MenuEntry>* children) {
  int r = sd_bus_message_enter_container(m, 'r', "ia{sv}av");
  if (r < 0) return r;
  if ((r = sd_bus_message_read(m, "i", &entry.id)) < 0) return r;
  if ((r = readProperties(m, entry)) < 0) return r;
  if ((r = sd_bus_message_enter_container(m, 'a', "v")) < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'v', "(ia{sv}av)")) > 0) {
    MenuEntry child;
    if ((r = readLayoutNode(m, child, nullptr)) < 0) return r;
    if (children) children->push_back(std::move(child));
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  return sd_bus_message_exit_container(m);
}

}  // namespace

std::string MenuEntry::text(const std::string& name) const {
  auto it = properties.find(name);
  if (it == properties.end()) return {};
  const auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : std::string();
}

std::optional<std::int32_t> MenuEntry::number(const std::string& name) const {
  auto it = properties.find(name);
  if (it == properties.end()) return std::nullopt;
  const auto* i = std::get_if<std::int32_t>(&it->second);
  return i ? std::optional<std::int32_t>(*i) : std::nullopt;
}

std::optional<bool> MenuEntry::flag(const std::string& name) const {
  auto it = properties.find(name);
  if (it == properties.end()) return std::nullopt;
  const auto* b = std::get_if<bool>(&it->second);
  return b ? std::optional<bool>(*b) : std::nullopt;
}

const MenuEntry* MenuLayout::find(const std::string& label) const {
  for (const auto& child : children)
    if (child.text("label") == label) return &child;
  return nullptr;
}

TrayHost::TrayHost() {
  sd_event* event = nullptr;
  if (sd_event_default(&event) < 0) throw std::runtime_error("no event loop");
  event_.reset(event);
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) throw std::runtime_error("no session bus");
  bus_.reset(bus);
  if (sd_bus_attach_event(bus, event, SD_EVENT_PRIORITY_NORMAL) < 0) throw std::runtime_error("cannot attach");
  const char* members[] = {"NewIcon",   "NewToolTip",    "XAyatanaNewLabel",      "NewTitle",
                           "NewStatus", "LayoutUpdated", "ItemsPropertiesUpdated"};
  for (const char* member : members)
    sd_bus_match_signal(bus, nullptr, nullptr, nullptr, nullptr, member, &TrayHost::countSignal, this);
  // The matches are in place once the bus has answered a call made after them.
  nameHasOwner("org.freedesktop.DBus");
}

namespace {

// Reads one a(ia{sv}) or a(ias) of an ItemsPropertiesUpdated into names by id.
int readItemNames(sd_bus_message* m, bool withValues, std::map<std::int32_t, std::vector<std::string>>& names) {
  int r = sd_bus_message_enter_container(m, 'a', withValues ? "(ia{sv})" : "(ias)");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'r', withValues ? "ia{sv}" : "ias")) > 0) {
    std::int32_t id = 0;
    if ((r = sd_bus_message_read(m, "i", &id)) < 0) return r;
    auto& list = names[id];
    if (withValues) {
      MenuEntry entry;
      if ((r = readProperties(m, entry)) < 0) return r;
      for (const auto& [name, value] : entry.properties) list.push_back(name);
    } else {
      char** strv = nullptr;
      if ((r = sd_bus_message_read_strv(m, &strv)) < 0) return r;
      for (char** s = strv; s && *s; ++s) {
        list.emplace_back(*s);
        free(*s);
      }
      free(strv);
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

}  // namespace

int TrayHost::countSignal(sd_bus_message* signal, void* userdata, sd_bus_error*) {
  auto* self = static_cast<TrayHost*>(userdata);
  const std::string member = sd_bus_message_get_member(signal);
  ++self->signals_[member];
  if (member == "ItemsPropertiesUpdated") {
    ItemsUpdate update;
    if (readItemNames(signal, true, update.updated) >= 0 && readItemNames(signal, false, update.removed) >= 0)
      self->lastItemsUpdate_ = std::move(update);
  }
  const char* label = nullptr;
  const char* guide = nullptr;
  if (member == "XAyatanaNewLabel" && sd_bus_message_read(signal, "ss", &label, &guide) >= 0)
    self->lastNewLabel_ = {label, guide};
  return 0;
  return 0;
}

int TrayHost::signalCount(const std::string& member) const {
  auto it = signals_.find(member);
  return it == signals_.end() ? 0 : it->second;
}

void TrayHost::pump(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) sd_event_run(event_.get(), 10'000);
}

bool TrayHost::pumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sd_event_run(event_.get(), 20'000);
  }
  return true;
}

BusMessage TrayHost::call(const std::string& destination, const char* path, const char* interface, const char* member,
                          const std::function<int(sd_bus_message*)>& arguments, std::string* error) {
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus_.get(), &raw, destination.c_str(), path, interface, member) < 0)
    return nullptr;
  BusMessage message(raw);
  if (arguments && arguments(raw) < 0) return nullptr;
  PendingReply pending;
  sd_bus_slot* rawSlot = nullptr;
  if (sd_bus_call_async(bus_.get(), &rawSlot, raw, keepReply, &pending, 10'000'000) < 0) return nullptr;
  // Released before `pending`: a reply after the wait gave up must find no callback.
  const linux_platform::BusSlot slot(rawSlot);
  const bool answered = pumpUntil([&] { return pending.done; });
  if (!answered || !pending.reply) return nullptr;
  if (sd_bus_message_is_method_error(pending.reply.get(), nullptr)) {
    if (error) *error = sd_bus_message_get_error(pending.reply.get())->name;
    return nullptr;
  }
  return std::move(pending.reply);
}

BusMessage TrayHost::getProperty(const std::string& service, const char* path, const char* interface,
                                 const std::string& name) {
  return call(service, path, "org.freedesktop.DBus.Properties", "Get",
              [&](sd_bus_message* m) { return sd_bus_message_append(m, "ss", interface, name.c_str()); });
}

std::vector<std::string> TrayHost::registeredItems() {
  std::vector<std::string> items;
  BusMessage reply = getProperty("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                 "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems");
  if (!reply || sd_bus_message_enter_container(reply.get(), 'v', "as") < 0) return items;
  char** strv = nullptr;
  if (sd_bus_message_read_strv(reply.get(), &strv) < 0) return items;
  for (char** s = strv; s && *s; ++s) {
    items.emplace_back(*s);
    free(*s);
  }
  free(strv);
  return items;
}

bool TrayHost::nameHasOwner(const std::string& name) {
  BusMessage reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", name.c_str()); });
  int owned = 0;
  return reply && sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned;
}

std::string TrayHost::stringProperty(const std::string& service, const std::string& name) {
  BusMessage reply = getProperty(service, itemPath, itemInterface, name);
  const char* type = nullptr;
  if (!reply || sd_bus_message_peek_type(reply.get(), nullptr, &type) < 0) return "<error>";
  const std::string contents = type;
  if (contents != "s" && contents != "o") return "<not a string: " + contents + ">";
  const char* s = nullptr;
  if (sd_bus_message_read(reply.get(), "v", contents.c_str(), &s) < 0) return "<error>";
  return s;
}

std::map<std::string, std::string> TrayHost::stringProperties(const std::string& service) {
  std::map<std::string, std::string> properties;
  BusMessage reply = call(service, itemPath, "org.freedesktop.DBus.Properties", "GetAll",
                          [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", itemInterface); });
  sd_bus_message* m = reply.get();
  if (!m || sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return properties;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* name = nullptr;
    const char* contents = nullptr;
    if (sd_bus_message_read(m, "s", &name) < 0 || sd_bus_message_peek_type(m, nullptr, &contents) < 0) break;
    const char* value = nullptr;
    const std::string type = contents;
    const bool text = type == "s" || type == "o";
    if (text ? sd_bus_message_read(m, "v", type.c_str(), &value) < 0 : sd_bus_message_skip(m, "v") < 0) break;
    if (text) properties[name] = value;
    if (sd_bus_message_exit_container(m) < 0) break;
  }
  return properties;
}

std::size_t TrayHost::allPropertiesPayload(const std::string& service) {
  BusMessage reply = call(service, itemPath, "org.freedesktop.DBus.Properties", "GetAll",
                          [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", itemInterface); });
  std::size_t total = 0;
  if (!reply || countPayload(reply.get(), total) < 0) return 0;
  return total;
}

bool TrayHost::boolProperty(const std::string& service, const std::string& name) {
  BusMessage reply = getProperty(service, itemPath, itemInterface, name);
  int b = 0;
  return reply && sd_bus_message_read(reply.get(), "v", "b", &b) >= 0 && b;
}

std::vector<tray::Pixmap> TrayHost::iconPixmaps(const std::string& service) {
  std::vector<tray::Pixmap> pixmaps;
  BusMessage reply = getProperty(service, itemPath, itemInterface, "IconPixmap");
  sd_bus_message* m = reply.get();
  if (!m || sd_bus_message_enter_container(m, 'v', "a(iiay)") < 0) return pixmaps;
  if (sd_bus_message_enter_container(m, 'a', "(iiay)") < 0) return pixmaps;
  while (sd_bus_message_enter_container(m, 'r', "iiay") > 0) {
    tray::Pixmap pixmap;
    const void* data = nullptr;
    size_t size = 0;
    if (sd_bus_message_read(m, "ii", &pixmap.width, &pixmap.height) < 0) break;
    if (sd_bus_message_read_array(m, 'y', &data, &size) < 0) break;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    pixmap.argb.assign(bytes, bytes + size);
    pixmaps.push_back(std::move(pixmap));
    if (sd_bus_message_exit_container(m) < 0) break;
  }
  return pixmaps;
}

ToolTip TrayHost::toolTip(const std::string& service) {
  ToolTip tip;
  BusMessage reply = getProperty(service, itemPath, itemInterface, "ToolTip");
  sd_bus_message* m = reply.get();
  if (!m || sd_bus_message_enter_container(m, 'v', "(sa(iiay)ss)") < 0) return tip;
  if (sd_bus_message_enter_container(m, 'r', "sa(iiay)ss") < 0) return tip;
  const char *icon = nullptr, *title = nullptr, *description = nullptr;
  if (sd_bus_message_read(m, "s", &icon) < 0 || sd_bus_message_skip(m, "a(iiay)") < 0 ||
      sd_bus_message_read(m, "ss", &title, &description) < 0)
    return tip;
  return ToolTip{icon, title, description};
}

MenuLayout TrayHost::menuLayout(const std::string& service, std::int32_t parent, std::int32_t depth,
                                const std::vector<std::string>& names) {
  MenuLayout layout;
  BusMessage reply = call(service, "/MenuBar", menuInterface, "GetLayout", [&](sd_bus_message* m) {
    int r = sd_bus_message_append(m, "ii", parent, depth);
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
    for (const auto& name : names)
      if (r >= 0) r = sd_bus_message_append(m, "s", name.c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
  });
  if (!reply || sd_bus_message_read(reply.get(), "u", &layout.revision) < 0) return layout;
  if (readLayoutNode(reply.get(), layout.root, &layout.children) < 0) layout.children.clear();
  return layout;
}

bool TrayHost::menuEvent(const std::string& service, std::int32_t id, const std::string& event) {
  return static_cast<bool>(call(service, "/MenuBar", menuInterface, "Event", [&](sd_bus_message* m) {
    return sd_bus_message_append(m, "isvu", id, event.c_str(), "s", "", 0u);
  }));
}

bool TrayHost::menuEventGroup(const std::string& service, const std::vector<std::int32_t>& ids,
                              std::vector<std::int32_t>* idErrors, std::string* error) {
  BusMessage reply = call(
      service, "/MenuBar", menuInterface, "EventGroup",
      [&](sd_bus_message* m) {
        int r = sd_bus_message_open_container(m, 'a', "(isvu)");
        for (std::int32_t id : ids)
          if (r >= 0) r = sd_bus_message_append(m, "(isvu)", id, "clicked", "i", 0, 0u);
        if (r >= 0) r = sd_bus_message_close_container(m);
        return r;
      },
      error);
  if (!reply) return false;
  const void* data = nullptr;
  size_t size = 0;
  if (sd_bus_message_read_array(reply.get(), 'i', &data, &size) < 0) return false;
  const auto* errors = static_cast<const std::int32_t*>(data);
  if (idErrors) idErrors->assign(errors, errors + size / sizeof(std::int32_t));
  return true;
}

std::optional<Value> TrayHost::menuProperty(const std::string& service, std::int32_t id, const std::string& name) {
  BusMessage reply = call(service, "/MenuBar", menuInterface, "GetProperty",
                          [&](sd_bus_message* m) { return sd_bus_message_append(m, "is", id, name.c_str()); });
  if (!reply) return std::nullopt;
  const char* type = nullptr;
  if (sd_bus_message_peek_type(reply.get(), nullptr, &type) < 0) return std::nullopt;
  const std::string t = type;
  if (t == "s") {
    const char* s = nullptr;
    if (sd_bus_message_read(reply.get(), "v", "s", &s) >= 0) return Value(std::string(s));
  } else if (t == "b") {
    int b = 0;
    if (sd_bus_message_read(reply.get(), "v", "b", &b) >= 0) return Value(b != 0);
  } else if (t == "i") {
    std::int32_t i = 0;
    if (sd_bus_message_read(reply.get(), "v", "i", &i) >= 0) return Value(i);
  }
  return std::nullopt;
}

std::vector<std::pair<std::int32_t, std::vector<std::string>>> TrayHost::groupProperties(
    const std::string& service, const std::vector<std::int32_t>& ids, const std::vector<std::string>& names) {
  std::vector<std::pair<std::int32_t, std::vector<std::string>>> result;
  BusMessage reply = call(service, "/MenuBar", menuInterface, "GetGroupProperties", [&](sd_bus_message* m) {
    int r = sd_bus_message_append_array(m, 'i', ids.data(), ids.size() * sizeof(std::int32_t));
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
    for (const auto& name : names)
      if (r >= 0) r = sd_bus_message_append(m, "s", name.c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
  });
  sd_bus_message* m = reply.get();
  if (!m || sd_bus_message_enter_container(m, 'a', "(ia{sv})") < 0) return result;
  while (sd_bus_message_enter_container(m, 'r', "ia{sv}") > 0) {
    MenuEntry entry;
    if (sd_bus_message_read(m, "i", &entry.id) < 0 || readProperties(m, entry) < 0) break;
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.properties) keys.push_back(key);
    result.emplace_back(entry.id, keys);
    if (sd_bus_message_exit_container(m) < 0) break;
  }
  return result;
}

bool TrayHost::aboutToShow(const std::string& service, std::int32_t id) {
  BusMessage reply = call(service, "/MenuBar", menuInterface, "AboutToShow",
                          [&](sd_bus_message* m) { return sd_bus_message_append(m, "i", id); });
  int needUpdate = 0;
  return reply && sd_bus_message_read(reply.get(), "b", &needUpdate) >= 0;
}

std::string TrayHost::aboutToShowGroupError(const std::string& service, const std::vector<std::int32_t>& ids) {
  std::string error;
  call(
      service, "/MenuBar", menuInterface, "AboutToShowGroup",
      [&](sd_bus_message* m) {
        return sd_bus_message_append_array(m, 'i', ids.data(), ids.size() * sizeof(std::int32_t));
      },
      &error);
  return error;
}

bool TrayHost::callItem(const std::string& service, const std::string& method, std::int32_t x, std::int32_t y) {
  return static_cast<bool>(call(service, itemPath, itemInterface, method.c_str(),
                                [&](sd_bus_message* m) { return sd_bus_message_append(m, "ii", x, y); }));
}

std::string TrayHost::itemCallError(const std::string& service, const std::string& method, std::int32_t x,
                                    std::int32_t y) {
  std::string error;
  call(
      service, itemPath, itemInterface, method.c_str(),
      [&](sd_bus_message* m) { return sd_bus_message_append(m, "ii", x, y); }, &error);
  return error;
}

bool TrayHost::ownName(const std::string& name) { return sd_bus_request_name(bus_.get(), name.c_str(), 0) >= 0; }

bool TrayHost::setColorScheme(std::uint32_t scheme) {
  return static_cast<bool>(call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                "org.velmora.TestPortal", "SetColorScheme",
                                [&](sd_bus_message* m) { return sd_bus_message_append(m, "u", scheme); }));
}

}  // namespace velmora::testing
