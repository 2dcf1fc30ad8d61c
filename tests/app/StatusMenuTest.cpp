#include <gtest/gtest.h>

#include "app/StatusMenu.h"
#include "tests/fakes/CallLog.h"
#include "tests/fakes/FakeApplication.h"
#include "tests/fakes/FakeUserDefaults.h"

using namespace velmora;
using namespace velmora::app;
using platform::ControlState;
using Stored = std::map<std::string, bool, std::less<>>;

namespace {

fakes::FakeUserDefaults storedDefaults(Stored stored) {
  fakes::FakeUserDefaults defaults;
  defaults.values = std::move(stored);
  return defaults;
}

struct MenuWorld {
  // The store loads the choices when it is made, so they must be in place first.
  explicit MenuWorld(Stored stored = {}) : defaults(storedDefaults(std::move(stored))) {
    defaults.log = &log;
    application.log = &log;
  }
  std::shared_ptr<platform::Menu> build() {
    return buildStatusMenu(
        store, [this](platform::MenuItem& sender) { toggleStatus(store, sender); }, application);
  }
  fakes::CallLog log;
  fakes::FakeUserDefaults defaults;
  fakes::FakeApplication application;
  Store store{defaults};
};

std::shared_ptr<platform::MenuItem> itemTitled(const platform::Menu& menu, const std::string& title) {
  for (const auto& item : menu.items())
    if (item->title() == title) return item;
  return nullptr;
}

TEST(StatusMenu, HasItsItemsInOrder) {
  MenuWorld world;
  const auto menu = world.build();
  const std::vector<std::string> titles{"CPU", "Memory", "Disk", "", "Colors", "", "Quit Velmora"};
  ASSERT_EQ(menu->items().size(), titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const auto& item = *menu->items()[i];
    EXPECT_EQ(item.isSeparator(), titles[i].empty()) << i;
    if (item.isSeparator()) continue;
    EXPECT_EQ(item.title(), titles[i]);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.hasState(), titles[i] != "Quit Velmora") << "only the switches show a check mark";
  }
}

TEST(StatusMenu, SwitchesStartFromTheStoredChoices) {
  struct Case {
    Stored stored;
    ControlState cpu, memory, disk, colors;
  };
  const auto on = ControlState::On, off = ControlState::Off;
  const Case cases[] = {
      {{}, on, on, on, off},
      {{{"cpuStatus", false}}, off, on, on, off},
      {{{"memoryStatus", false}, {"colors", true}}, on, off, on, on},
      {{{"cpuStatus", false}, {"memoryStatus", false}, {"diskStatus", false}}, off, off, off, off},
      {{{"cpuStatus", true}, {"diskStatus", false}, {"colors", false}}, on, on, off, off},
  };
  for (const auto& c : cases) {
    MenuWorld world(c.stored);
    const auto menu = world.build();
    EXPECT_EQ(itemTitled(*menu, "CPU")->state(), c.cpu);
    EXPECT_EQ(itemTitled(*menu, "Memory")->state(), c.memory);
    EXPECT_EQ(itemTitled(*menu, "Disk")->state(), c.disk);
    EXPECT_EQ(itemTitled(*menu, "Colors")->state(), c.colors);
    int on = 0;
    for (const char* title : {"CPU", "Memory", "Disk"}) on += itemTitled(*menu, title)->state() == ControlState::On;
    EXPECT_EQ(world.store.activeWidgets.value(), on);
  }
}

TEST(StatusMenu, PicksWriteTheChoiceThenMoveTheCount) {
  struct Case {
    Stored stored;
    std::string pick;
    std::string cellWrite;  // what the user defaults saw
    int count;
    ControlState state;
  };
  const Case cases[] = {
      {{}, "CPU", "setBool cpuStatus=false", 2, ControlState::Off},
      {{}, "Memory", "setBool memoryStatus=false", 2, ControlState::Off},
      {{{"diskStatus", false}}, "Disk", "setBool diskStatus=true", 3, ControlState::On},
      {{}, "Colors", "setBool colors=true", 3, ControlState::On},
      {{{"colors", true}, {"cpuStatus", false}}, "Colors", "setBool colors=false", 2, ControlState::Off},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    MenuWorld world(c.stored);
    const auto menu = world.build();
    std::vector<std::string> order;
    // The count moves only after the status cell's blocks have run.
    world.store.activeWidgets.subscribe(nullptr, [&](std::int8_t, std::int8_t) { order.push_back("count"); });
    for (auto* cell : {&world.store.cpuStatus, &world.store.memoryStatus, &world.store.diskStatus})
      cell->subscribe(nullptr, [&](bool, bool) { order.push_back("status"); });
    world.store.colors.subscribe(nullptr, [&](bool, bool) { order.push_back("colors"); });

    itemTitled(*menu, c.pick)->perform();
    EXPECT_EQ(world.log.calls, std::vector<std::string>{c.cellWrite});
    EXPECT_EQ(world.store.activeWidgets.value(), c.count);
    EXPECT_EQ(itemTitled(*menu, c.pick)->state(), c.state);
    const std::vector<std::string> expectedOrder =
        c.pick == "Colors" ? std::vector<std::string>{"colors"} : std::vector<std::string>{"status", "count"};
    EXPECT_EQ(order, expectedOrder);
  }
}

TEST(StatusMenu, OffAndOnAgainRestoresTheCountAndStoresTrue) {
  MenuWorld world;
  const auto menu = world.build();
  auto disk = itemTitled(*menu, "Disk");
  disk->perform();
  disk->perform();
  EXPECT_EQ(world.store.activeWidgets.value(), 3);
  EXPECT_TRUE(world.store.diskStatus.value());
  EXPECT_EQ(world.defaults.values.at("diskStatus"), true);
}

TEST(StatusMenu, AllThreeCanBeSwitchedOff) {
  MenuWorld world;
  const auto menu = world.build();
  for (const char* title : {"Memory", "CPU", "Disk"}) itemTitled(*menu, title)->perform();
  EXPECT_EQ(world.store.activeWidgets.value(), 0);
  EXPECT_EQ(world.defaults.values, (Stored{{"cpuStatus", false}, {"memoryStatus", false}, {"diskStatus", false}}));
  for (const char* title : {"CPU", "Memory", "Disk"}) EXPECT_TRUE(itemTitled(*menu, title)->isEnabled());
}

TEST(StatusMenu, TheMenuNeverReadsTheStoreAgain) {
  MenuWorld world;
  const auto menu = world.build();
  world.store.cpuStatus.setValue(false);
  EXPECT_EQ(itemTitled(*menu, "CPU")->state(), ControlState::On);
}

TEST(StatusMenu, QuitTerminatesAtOnceAndStoresNothing) {
  MenuWorld world;
  const auto menu = world.build();
  itemTitled(*menu, "Quit Velmora")->perform();
  EXPECT_EQ(world.log.calls, std::vector<std::string>{"terminate"});
  EXPECT_TRUE(world.defaults.values.empty());
}

}  // namespace
