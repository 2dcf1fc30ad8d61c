#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/tray/Pixmap.h"

namespace velmora::testing {

// One entry of a dbusmenu layout, with its properties.
struct MenuEntry {
  std::int32_t id = 0;
  std::map<std::string, std::variant<std::string, bool, std::int32_t>> properties;

  std::string text(const std::string& name) const;
  std::optional<std::int32_t> number(const std::string& name) const;
  std::optional<bool> flag(const std::string& name) const;
};

struct MenuLayout {
  std::uint32_t revision = 0;
  MenuEntry root;
  std::vector<MenuEntry> children;
  // The child whose label is `label`, or nothing.
  const MenuEntry* find(const std::string& label) const;
};

// What one ItemsPropertiesUpdated told: per menu entry, the names of the
// properties it updated and of those it removed.
struct ItemsUpdate {
  std::map<std::int32_t, std::vector<std::string>> updated;
  std::map<std::int32_t, std::vector<std::string>> removed;
};

struct ToolTip {
  std::string iconName;
  std::string title;
  std::string description;
};

// The panel's side of the tray protocols, for tests: reads an item's
// properties and menu over the session bus, sends menu events and counts the
// signals items emit. Every call runs the thread's default event loop while
// it waits, so items living in the same process keep answering.
class TrayHost {
 public:
  TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  std::vector<std::string> registeredItems();
  bool nameHasOwner(const std::string& name);

  std::string stringProperty(const std::string& service, const std::string& name);
  // The item's string and object path properties as one GetAll answers them, by name.
  std::map<std::string, std::string> stringProperties(const std::string& service);
  // The payload bytes of one GetAll of the item's properties (pixmap data,
  // strings, numbers), or 0 when the item did not answer.
  std::size_t allPropertiesPayload(const std::string& service);
  bool boolProperty(const std::string& service, const std::string& name);
  std::vector<tray::Pixmap> iconPixmaps(const std::string& service);
  ToolTip toolTip(const std::string& service);

  MenuLayout menuLayout(const std::string& service, std::int32_t parent = 0, std::int32_t depth = -1,
                        const std::vector<std::string>& names = {});
  // Sends `event` ("clicked", ...) for a menu entry; false when the item refused it.
  bool menuEvent(const std::string& service, std::int32_t id, const std::string& event = "clicked");
  // Clicks each entry in one EventGroup; false when refused, with the error's name in `error`.
  bool menuEventGroup(const std::string& service, const std::vector<std::int32_t>& ids,
                      std::vector<std::int32_t>* idErrors, std::string* error = nullptr);
  std::optional<std::variant<std::string, bool, std::int32_t>> menuProperty(const std::string& service, std::int32_t id,
                                                                            const std::string& name);
  std::vector<std::pair<std::int32_t, std::vector<std::string>>> groupProperties(const std::string& service,
                                                                                 const std::vector<std::int32_t>& ids,
                                                                                 const std::vector<std::string>& names);
  bool aboutToShow(const std::string& service, std::int32_t id);
  // Sends AboutToShowGroup; the name of the error the menu answered with, or empty.
  std::string aboutToShowGroupError(const std::string& service, const std::vector<std::int32_t>& ids);
  // Calls an item method that takes no answer (Activate, ContextMenu, ...); false on an error reply.
  bool callItem(const std::string& service, const std::string& method, std::int32_t x, std::int32_t y);
  // The same call; the name of the error the item answered with, or empty.
  std::string itemCallError(const std::string& service, const std::string& method, std::int32_t x, std::int32_t y);
  // Takes a bus name for this host's connection, as a panel's tray takes its host name.
  bool ownName(const std::string& name);
  // Switches the test portal's light or dark preference (0 none, 1 dark, 2 light).
  bool setColorScheme(std::uint32_t scheme);
  // The last ItemsPropertiesUpdated any menu sent.
  const ItemsUpdate& lastItemsUpdate() const { return lastItemsUpdate_; }
  // The label and guide the last XAyatanaNewLabel carried, read as its (ss).
  const std::pair<std::string, std::string>& lastNewLabel() const { return lastNewLabel_; }

  // Signals from any item or menu, by member name, counted since the host started.
  int signalCount(const std::string& member) const;
  // Runs the loop for `duration`, delivering whatever comes.
  void pump(std::chrono::milliseconds duration);
  // Runs the loop until `condition` holds or ten seconds pass.
  bool pumpUntil(const std::function<bool()>& condition);

 private:
  linux_platform::BusMessage call(const std::string& destination, const char* path, const char* interface,
                                  const char* member, const std::function<int(sd_bus_message*)>& arguments,
                                  std::string* error = nullptr);
  linux_platform::BusMessage getProperty(const std::string& service, const char* path, const char* interface,
                                         const std::string& name);
  static int countSignal(sd_bus_message* signal, void* userdata, sd_bus_error* error);

  // Released in the reverse order: the bus, then the loop.
  linux_platform::EventLoopRef event_;
  linux_platform::BusConnection bus_;
  std::map<std::string, int> signals_;
  ItemsUpdate lastItemsUpdate_;
  std::pair<std::string, std::string> lastNewLabel_;
};

}  // namespace velmora::testing
