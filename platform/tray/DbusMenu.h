#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/tray/DeferredAction.h"
#include "platform/view/Menu.h"

namespace velmora::tray {

// Exports a platform::Menu as com.canonical.dbusmenu, the menu protocol tray
// hosts read: item 0 is the root, the menu's items follow as 1, 2, ... in
// order. A "clicked" event runs the item's action as a click in a menu would.
class DbusMenu {
 public:
  static constexpr const char* objectPath = "/MenuBar";

  DbusMenu(sd_bus* bus, sd_event* event);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  bool exported() const { return static_cast<bool>(slot_); }
  const std::shared_ptr<platform::Menu>& menu() const { return menu_; }
  // Shows `menu` from now on; another menu than before is a new layout.
  void setMenu(std::shared_ptr<platform::Menu> menu);

 private:
  using Value = std::variant<std::string, bool, std::int32_t>;
  using Properties = std::vector<std::pair<std::string, Value>>;
  // The properties a request asks for: every one, or those named.
  struct NameFilter {
    bool everything = true;
    std::vector<std::string> names;
    bool wants(const std::string& name) const;
  };
  struct ItemChange {
    std::int32_t id;
    Properties updated;
    std::vector<std::string> removed;
  };

  static const sd_bus_vtable vtable[];
  static int getLayout(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;
  static int getGroupProperties(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;
  static int getProperty(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;
  static int event(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;
  static int eventGroup(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;
  static int aboutToShow(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;
  static int aboutToShowGroup(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;

  // Reads a request's property names, keeping only those an item can have, each once.
  static int readNameFilter(sd_bus_message* call, NameFilter& filter);
  bool knows(std::int32_t id) const;
  // Reads a call's item id and the text after it; an id the menu does not have is refused.
  int readItemCall(sd_bus_message* call, std::int32_t& id, const char*& text, sd_bus_error* error) const;
  platform::MenuItem* item(std::int32_t id) const;
  Properties properties(std::int32_t id) const;
  int appendLayout(sd_bus_message* reply, std::int32_t id, std::int32_t depth, const NameFilter& names) const;
  int appendProperties(sd_bus_message* reply, std::int32_t id, const NameFilter& names) const;
  void itemChanged(const platform::MenuItem& changed);
  // A menu grown since hosts last read its layout needs a new one.
  bool refreshLayoutIfGrown();
  void publishLayout();
  void publishItemChanges();
  static int appendChanges(sd_bus_message* signal, const std::vector<ItemChange>& changes);

  sd_bus* bus_;
  linux_platform::BusSlot slot_;
  std::shared_ptr<platform::Menu> menu_;
  std::uint32_t revision_ = 1;
  std::size_t publishedCount_ = 0;
  std::set<std::int32_t> changedIds_;
  // Each item's properties as hosts last heard them.
  std::map<std::int32_t, Properties> published_;
  DeferredAction itemChanges_;
};

}  // namespace velmora::tray
