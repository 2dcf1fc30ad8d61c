#include "state/Store.h"

#include "platform/services/StandardUserDefaults.h"

namespace velmora {

namespace {
constexpr std::string_view cpuStatusKey = "cpuStatus";
constexpr std::string_view memoryStatusKey = "memoryStatus";
constexpr std::string_view diskStatusKey = "diskStatus";
constexpr std::string_view colorsKey = "colors";
}  // namespace

Store& Store::shared() {
  // Held through a pointer that is never deleted: the store and everything its
  // cells keep alive stay reachable until the process ends.
  static Store* const instance = new Store(platform::standardUserDefaults());
  return *instance;
}

// The members before activeWidgets are made first (declaration order), so the
// choices are loaded into their cells before the widget count is taken.
Store::Store(platform::UserDefaults& defaults) : defaults(defaults), activeWidgets(loadChoicesAndCountShown()) {
  persist(cpuStatus, cpuStatusKey);
  persist(memoryStatus, memoryStatusKey);
  persist(diskStatus, diskStatusKey);
  persist(colors, colorsKey);
}

void Store::load(Observable<bool>& cell, std::string_view key) {
  if (defaults.hasObject(key)) cell.setValue(defaults.boolForKey(key));
}

std::int8_t Store::loadChoicesAndCountShown() {
  load(cpuStatus, cpuStatusKey);
  load(memoryStatus, memoryStatusKey);
  load(diskStatus, diskStatusKey);
  load(colors, colorsKey);
  return static_cast<std::int8_t>(cpuStatus.value() + memoryStatus.value() + diskStatus.value());
}

void Store::persist(Observable<bool>& cell, std::string_view key) {
  // The store observes its own cells; a non-owning observer reference keeps
  // that from becoming a cycle, and the cells never outlive the store.
  const std::shared_ptr<void> self(std::shared_ptr<void>(), this);
  cell.subscribe(self, [this, key](bool newValue, bool) { defaults.setBool(newValue, key); });
}

}  // namespace velmora
