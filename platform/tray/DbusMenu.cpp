#include "platform/tray/DbusMenu.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/services/ErrorReport.h"
#include "platform/tray/BusMessages.h"

namespace velmora::tray {

namespace {

constexpr const char* menuInterface = "com.canonical.dbusmenu";
constexpr const char* unknownId = "com.canonical.dbusmenu.Error.UnknownId";
constexpr std::uint32_t protocolVersion = 3;
// Every property name an item can have (see properties()): a request's list of
// names is kept to these, each once, however long the peer made it.
constexpr std::string_view propertyNames[] = {"children-display", "type",        "label",       "enabled",
                                              "visible",          "toggle-type", "toggle-state"};
// More events or ids than a group call of a small menu ever carries: a longer
// group is refused before any of it runs.
constexpr std::size_t maxGroup = 32;

// dbusmenu reads "_" as the mark of an access key; a plain underscore is doubled.
std::string escapeLabel(const std::string& title) {
  std::string label;
  for (char c : title) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

int refuseLongGroup(sd_bus_error* error) {
  return sd_bus_error_setf(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "a menu group holds at most %zu entries", maxGroup);
}

int appendValue(sd_bus_message* m, const std::variant<std::string, bool, std::int32_t>& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return sd_bus_message_append(m, "v", "s", s->c_str());
  if (const auto* b = std::get_if<bool>(&value)) return sd_bus_message_append(m, "v", "b", static_cast<int>(*b));
  return sd_bus_message_append(m, "v", "i", std::get<std::int32_t>(value));
}

int sendReply(linux_platform::BusMessage& reply, int r) {
  if (r < 0) return r;
  return sd_bus_send(nullptr, reply.get(), nullptr);
}

int menuProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                 sd_bus_error*) noexcept {
  const std::string_view name = property;
  if (name == "Version") return sd_bus_message_append(reply, "u", protocolVersion);
  if (name == "TextDirection") return sd_bus_message_append(reply, "s", "ltr");
  if (name == "Status") return sd_bus_message_append(reply, "s", "normal");
  return sd_bus_message_append(reply, "as", 0);
}

}  // namespace

bool DbusMenu::NameFilter::wants(const std::string& name) const {
  return everything || std::find(names.begin(), names.end(), name) != names.end();
}

int DbusMenu::readNameFilter(sd_bus_message* call, NameFilter& filter) {
  filter = {false, {}};
  bool any = false;
  const bool read = forEachString(call, [&](const char* name) {
    any = true;
    const auto known = std::find(std::begin(propertyNames), std::end(propertyNames), std::string_view(name));
    if (known != std::end(propertyNames) && !filter.wants(name)) filter.names.emplace_back(name);
  });
  if (!read) return -EINVAL;
  // An empty list asks for every property.
  filter.everything = !any;
  return 0;
}

const sd_bus_vtable DbusMenu::vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES("GetLayout", "iias",
                             SD_BUS_PARAM(parentId) SD_BUS_PARAM(recursionDepth) SD_BUS_PARAM(propertyNames),
                             "u(ia{sv}av)", SD_BUS_PARAM(revision) SD_BUS_PARAM(layout), &DbusMenu::getLayout, 0),
    SD_BUS_METHOD_WITH_NAMES("GetGroupProperties", "aias", SD_BUS_PARAM(ids) SD_BUS_PARAM(propertyNames), "a(ia{sv})",
                             SD_BUS_PARAM(properties), &DbusMenu::getGroupProperties, 0),
    SD_BUS_METHOD_WITH_NAMES("GetProperty", "is", SD_BUS_PARAM(id) SD_BUS_PARAM(name), "v", SD_BUS_PARAM(value),
                             &DbusMenu::getProperty, 0),
    SD_BUS_METHOD_WITH_NAMES("Event", "isvu",
                             SD_BUS_PARAM(id) SD_BUS_PARAM(eventId) SD_BUS_PARAM(data) SD_BUS_PARAM(timestamp), "", ,
                             &DbusMenu::event, 0),
    SD_BUS_METHOD_WITH_NAMES("EventGroup", "a(isvu)", SD_BUS_PARAM(events), "ai", SD_BUS_PARAM(idErrors),
                             &DbusMenu::eventGroup, 0),
    SD_BUS_METHOD_WITH_NAMES("AboutToShow", "i", SD_BUS_PARAM(id), "b", SD_BUS_PARAM(needUpdate),
                             &DbusMenu::aboutToShow, 0),
    SD_BUS_METHOD_WITH_NAMES("AboutToShowGroup", "ai", SD_BUS_PARAM(ids), "aiai",
                             SD_BUS_PARAM(updatesNeeded) SD_BUS_PARAM(idErrors), &DbusMenu::aboutToShowGroup, 0),
    SD_BUS_PROPERTY("Version", "u", &menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", &menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", &menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", &menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL_WITH_NAMES("ItemsPropertiesUpdated", "a(ia{sv})a(ias)",
                             SD_BUS_PARAM(updatedProps) SD_BUS_PARAM(removedProps), 0),
    SD_BUS_SIGNAL_WITH_NAMES("LayoutUpdated", "ui", SD_BUS_PARAM(revision) SD_BUS_PARAM(parent), 0),
    SD_BUS_SIGNAL_WITH_NAMES("ItemActivationRequested", "iu", SD_BUS_PARAM(id) SD_BUS_PARAM(timestamp), 0),
    SD_BUS_VTABLE_END,
};

DbusMenu::DbusMenu(sd_bus* bus, sd_event* event) : bus_(bus), itemChanges_(event, [this] { publishItemChanges(); }) {
  if (!bus_) return;
  sd_bus_slot* slot = nullptr;
  if (const int r = sd_bus_add_object_vtable(bus_, &slot, objectPath, menuInterface, vtable, this); r < 0) {
    platform::reportErrno(r, "cannot export the tray menu on the session bus");
    return;
  }
  slot_.reset(slot);
}

DbusMenu::~DbusMenu() {
  if (menu_) menu_->setItemChangeHandler({});
}

void DbusMenu::setMenu(std::shared_ptr<platform::Menu> menu) {
  if (menu == menu_) return;
  if (menu_) menu_->setItemChangeHandler({});
  menu_ = std::move(menu);
  if (menu_) menu_->setItemChangeHandler([this](const platform::MenuItem& changed) { itemChanged(changed); });
  changedIds_.clear();
  publishLayout();
}

bool DbusMenu::knows(std::int32_t id) const {
  return id == 0 || (menu_ && id > 0 && static_cast<std::size_t>(id) <= menu_->items().size());
}

int DbusMenu::readItemCall(sd_bus_message* call, std::int32_t& id, const char*& text, sd_bus_error* error) const {
  if (const int r = sd_bus_message_read(call, "is", &id, &text); r < 0) return r;
  if (!knows(id)) return sd_bus_error_setf(error, unknownId, "no menu item %d", id);
  return 0;
}

platform::MenuItem* DbusMenu::item(std::int32_t id) const {
  if (id <= 0 || !knows(id)) return nullptr;
  return menu_->items()[static_cast<std::size_t>(id - 1)].get();
}

DbusMenu::Properties DbusMenu::properties(std::int32_t id) const {
  if (id == 0) return {{"children-display", std::string("submenu")}};
  const platform::MenuItem* entry = item(id);
  if (!entry) return {};
  if (entry->isSeparator()) return {{"type", std::string("separator")}, {"visible", true}};
  Properties props{{"type", std::string("standard")},
                   {"label", escapeLabel(entry->title())},
                   {"enabled", entry->isEnabled()},
                   {"visible", true}};
  if (entry->hasState()) {
    props.emplace_back("toggle-type", std::string("checkmark"));
    props.emplace_back("toggle-state", entry->state() == platform::ControlState::On ? 1 : 0);
  }
  return props;
}

int DbusMenu::appendProperties(sd_bus_message* reply, std::int32_t id, const NameFilter& names) const {
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  for (const auto& [name, value] : properties(id)) {
    if (r < 0) return r;
    if (!names.wants(name)) continue;
    r = sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(reply, "s", name.c_str());
    if (r >= 0) r = appendValue(reply, value);
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  if (r < 0) return r;
  return sd_bus_message_close_container(reply);
}

int DbusMenu::appendLayout(sd_bus_message* reply, std::int32_t id, std::int32_t depth, const NameFilter& names) const {
  int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
  if (r >= 0) r = sd_bus_message_append(reply, "i", id);
  if (r >= 0) r = appendProperties(reply, id, names);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "v");
  // Only the root has children; a depth of 0 asks for the item alone, below 0 for everything.
  if (id == 0 && depth != 0 && menu_) {
    const std::int32_t below = depth > 0 ? depth - 1 : depth;
    for (std::size_t i = 0; i < menu_->items().size() && r >= 0; ++i) {
      r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
      if (r >= 0) r = appendLayout(reply, static_cast<std::int32_t>(i + 1), below, names);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int DbusMenu::getLayout(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept {
  return linux_platform::guarded("answering GetLayout", [&]() -> int {
    auto* self = static_cast<DbusMenu*>(userdata);
    std::int32_t parent = 0, depth = 0;
    int r = sd_bus_message_read(call, "ii", &parent, &depth);
    if (r < 0) return r;
    NameFilter names;
    if ((r = readNameFilter(call, names)) < 0) return r;
    if (!self->knows(parent)) return sd_bus_error_setf(error, unknownId, "no menu item %d", parent);
    self->refreshLayoutIfGrown();
    sd_bus_message* raw = nullptr;
    r = sd_bus_message_new_method_return(call, &raw);
    if (r < 0) return r;
    linux_platform::BusMessage reply(raw);
    r = sd_bus_message_append(raw, "u", self->revision_);
    if (r >= 0) r = self->appendLayout(raw, parent, depth, names);
    return sendReply(reply, r);
  });
}

int DbusMenu::getGroupProperties(sd_bus_message* call, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("answering GetGroupProperties", [&]() -> int {
    auto* self = static_cast<DbusMenu*>(userdata);
    auto ids = readInts(call);
    if (!ids) return -EINVAL;
    NameFilter names;
    int r = readNameFilter(call, names);
    if (r < 0) return r;
    sd_bus_message* raw = nullptr;
    r = sd_bus_message_new_method_return(call, &raw);
    if (r < 0) return r;
    linux_platform::BusMessage reply(raw);
    // Each of the menu's own items is answered once, at most: the reply stays
    // the size of the menu however many ids were asked about.
    std::vector<bool> answered(self->menu_ ? self->menu_->items().size() + 1 : 1, false);
    r = sd_bus_message_open_container(raw, 'a', "(ia{sv})");
    for (std::int32_t id : *ids) {
      if (r < 0) break;
      if (!self->knows(id) || answered[static_cast<std::size_t>(id)]) continue;
      answered[static_cast<std::size_t>(id)] = true;
      r = sd_bus_message_open_container(raw, 'r', "ia{sv}");
      if (r >= 0) r = sd_bus_message_append(raw, "i", id);
      if (r >= 0) r = self->appendProperties(raw, id, names);
      if (r >= 0) r = sd_bus_message_close_container(raw);
    }
    if (r >= 0) r = sd_bus_message_close_container(raw);
    return sendReply(reply, r);
  });
}

int DbusMenu::getProperty(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept {
  return linux_platform::guarded("answering GetProperty", [&]() -> int {
    auto* self = static_cast<DbusMenu*>(userdata);
    std::int32_t id = 0;
    const char* name = nullptr;
    int r = self->readItemCall(call, id, name, error);
    if (r < 0) return r;
    for (const auto& [key, value] : self->properties(id)) {
      if (key != name) continue;
      sd_bus_message* raw = nullptr;
      r = sd_bus_message_new_method_return(call, &raw);
      if (r < 0) return r;
      linux_platform::BusMessage reply(raw);
      return sendReply(reply, appendValue(raw, value));
    }
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "menu item %d has no property %s", id, name);
  });
}

int DbusMenu::event(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept {
  return linux_platform::guarded("handling a menu event", [&]() -> int {
    auto* self = static_cast<DbusMenu*>(userdata);
    std::int32_t id = 0;
    const char* kind = nullptr;
    int r = self->readItemCall(call, id, kind, error);
    if (r < 0) return r;
    // Answer first: the action may end the program.
    r = sd_bus_reply_method_return(call, "");
    if (r < 0) return r;
    // The action may replace the menu; its items live until the action returns.
    const std::shared_ptr<platform::Menu> keep = self->menu_;
    if (std::string(kind) == "clicked")
      if (platform::MenuItem* entry = self->item(id)) entry->perform();
    return 1;
  });
}

int DbusMenu::eventGroup(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept {
  return linux_platform::guarded("handling a menu event group", [&]() -> int {
    auto* self = static_cast<DbusMenu*>(userdata);
    std::vector<std::int32_t> clicked, unknown;
    int r = sd_bus_message_enter_container(call, 'a', "(isvu)");
    if (r < 0) return r;
    std::size_t events = 0;
    while ((r = sd_bus_message_enter_container(call, 'r', "isvu")) > 0) {
      if (++events > maxGroup) return refuseLongGroup(error);
      std::int32_t id = 0;
      const char* kind = nullptr;
      r = sd_bus_message_read(call, "is", &id, &kind);
      if (r >= 0) r = sd_bus_message_skip(call, "vu");
      if (r >= 0) r = sd_bus_message_exit_container(call);
      if (r < 0) return r;
      if (!self->knows(id))
        unknown.push_back(id);
      else if (std::string(kind) == "clicked")
        clicked.push_back(id);
    }
    if (r < 0) return r;
    r = sd_bus_message_exit_container(call);
    if (r < 0) return r;
    if (clicked.empty() && !unknown.empty()) return sd_bus_error_setf(error, unknownId, "no such menu items");
    sd_bus_message* raw = nullptr;
    r = sd_bus_message_new_method_return(call, &raw);
    if (r < 0) return r;
    linux_platform::BusMessage reply(raw);
    r = sd_bus_message_append_array(raw, 'i', unknown.data(), unknown.size() * sizeof(std::int32_t));
    r = sendReply(reply, r);
    if (r < 0) return r;
    const std::shared_ptr<platform::Menu> keep = self->menu_;
    for (std::int32_t id : clicked)
      if (platform::MenuItem* entry = self->item(id)) entry->perform();
    return 1;
  });
}

int DbusMenu::aboutToShow(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept {
  return linux_platform::guarded("answering AboutToShow", [&]() -> int {
    auto* self = static_cast<DbusMenu*>(userdata);
    std::int32_t id = 0;
    int r = sd_bus_message_read(call, "i", &id);
    if (r < 0) return r;
    if (!self->knows(id)) return sd_bus_error_setf(error, unknownId, "no menu item %d", id);
    return sd_bus_reply_method_return(call, "b", static_cast<int>(self->refreshLayoutIfGrown()));
  });
}

int DbusMenu::aboutToShowGroup(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept {
  return linux_platform::guarded("answering AboutToShowGroup", [&]() -> int {
    auto* self = static_cast<DbusMenu*>(userdata);
    auto ids = readInts(call);
    if (!ids) return -EINVAL;
    if (ids->size() > maxGroup) return refuseLongGroup(error);
    std::vector<std::int32_t> needed, unknown;
    const bool grown = self->refreshLayoutIfGrown();
    for (std::int32_t id : *ids) {
      if (!self->knows(id))
        unknown.push_back(id);
      else if (grown && id == 0)
        needed.push_back(id);
    }
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_return(call, &raw);
    if (r < 0) return r;
    linux_platform::BusMessage reply(raw);
    r = sd_bus_message_append_array(raw, 'i', needed.data(), needed.size() * sizeof(std::int32_t));
    if (r >= 0) r = sd_bus_message_append_array(raw, 'i', unknown.data(), unknown.size() * sizeof(std::int32_t));
    return sendReply(reply, r);
  });
}

void DbusMenu::itemChanged(const platform::MenuItem& changed) {
  const auto& items = menu_->items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == &changed) changedIds_.insert(static_cast<std::int32_t>(i + 1));
  itemChanges_.schedule();
}

bool DbusMenu::refreshLayoutIfGrown() {
  const std::size_t count = menu_ ? menu_->items().size() : 0;
  if (count == publishedCount_) return false;
  publishLayout();
  return true;
}

void DbusMenu::publishLayout() {
  publishedCount_ = menu_ ? menu_->items().size() : 0;
  // What hosts will read with the new layout: later updates tell only what differs.
  published_.clear();
  for (std::size_t id = 1; id <= publishedCount_; ++id)
    published_[static_cast<std::int32_t>(id)] = properties(static_cast<std::int32_t>(id));
  ++revision_;
  if (!slot_) return;
  if (const int r = sd_bus_emit_signal(bus_, objectPath, menuInterface, "LayoutUpdated", "ui", revision_, 0); r < 0)
    linux_platform::reportBusErrno(bus_, r, "cannot tell the panel that the tray menu changed");
}

int DbusMenu::appendChanges(sd_bus_message* signal, const std::vector<ItemChange>& changes) {
  int r = sd_bus_message_open_container(signal, 'a', "(ia{sv})");
  for (const ItemChange& change : changes) {
    if (r < 0 || change.updated.empty()) continue;
    r = sd_bus_message_open_container(signal, 'r', "ia{sv}");
    if (r >= 0) r = sd_bus_message_append(signal, "i", change.id);
    if (r >= 0) r = sd_bus_message_open_container(signal, 'a', "{sv}");
    for (const auto& [name, value] : change.updated) {
      if (r >= 0) r = sd_bus_message_open_container(signal, 'e', "sv");
      if (r >= 0) r = sd_bus_message_append(signal, "s", name.c_str());
      if (r >= 0) r = appendValue(signal, value);
      if (r >= 0) r = sd_bus_message_close_container(signal);
    }
    if (r >= 0) r = sd_bus_message_close_container(signal);
    if (r >= 0) r = sd_bus_message_close_container(signal);
  }
  if (r >= 0) r = sd_bus_message_close_container(signal);
  if (r >= 0) r = sd_bus_message_open_container(signal, 'a', "(ias)");
  for (const ItemChange& change : changes) {
    if (r < 0 || change.removed.empty()) continue;
    r = sd_bus_message_open_container(signal, 'r', "ias");
    if (r >= 0) r = sd_bus_message_append(signal, "i", change.id);
    if (r >= 0) r = sd_bus_message_open_container(signal, 'a', "s");
    for (const std::string& name : change.removed)
      if (r >= 0) r = sd_bus_message_append(signal, "s", name.c_str());
    if (r >= 0) r = sd_bus_message_close_container(signal);
    if (r >= 0) r = sd_bus_message_close_container(signal);
  }
  if (r >= 0) r = sd_bus_message_close_container(signal);
  return r;
}

void DbusMenu::publishItemChanges() {
  if (changedIds_.empty() || !slot_) return;
  // Hosts hear only the properties that differ from what they were last told.
  std::vector<ItemChange> changes;
  for (std::int32_t id : changedIds_) {
    if (!knows(id)) continue;
    Properties now = properties(id);
    Properties& before = published_[id];
    ItemChange change{id, {}, {}};
    for (const auto& entry : now)
      if (std::find(before.begin(), before.end(), entry) == before.end()) change.updated.push_back(entry);
    for (const auto& old : before)
      if (std::none_of(now.begin(), now.end(), [&](const auto& entry) { return entry.first == old.first; }))
        change.removed.push_back(old.first);
    before = std::move(now);
    if (!change.updated.empty() || !change.removed.empty()) changes.push_back(std::move(change));
  }
  changedIds_.clear();
  if (changes.empty()) return;
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_signal(bus_, &raw, objectPath, menuInterface, "ItemsPropertiesUpdated") < 0) return;
  linux_platform::BusMessage signal(raw);
  if (appendChanges(raw, changes) >= 0) sd_bus_send(bus_, raw, nullptr);
}

}  // namespace velmora::tray
