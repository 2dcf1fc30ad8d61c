#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

#include "tests/tray/TrayFixture.h"

namespace velmora::testing {
namespace {

using platform::ControlState;

class TrayMenu : public TrayFixture {
 protected:
  void SetUp() override {
    TrayFixture::SetUp();
    makeTray();
  }
  std::int32_t idOf(const std::string& label) {
    const MenuLayout layout = host->menuLayout(service);
    const MenuEntry* entry = layout.find(label);
    return entry ? entry->id : -1;
  }
};

TEST_F(TrayMenu, LayoutHasTheFiveItemsAndTwoSeparators) {
  struct Expected {
    const char* type;
    const char* label;
    std::optional<std::int32_t> toggleState;  // none: no check mark at all
  };
  const Expected expected[] = {
      {"standard", "CPU", 1},    {"standard", "Memory", 1}, {"standard", "Disk", 1},          {"separator", "", {}},
      {"standard", "Colors", 0}, {"separator", "", {}},     {"standard", "Quit Velmora", {}},
  };
  const MenuLayout layout = host->menuLayout(service);
  EXPECT_EQ(layout.root.id, 0);
  EXPECT_EQ(layout.root.text("children-display"), "submenu");
  ASSERT_EQ(layout.children.size(), std::size(expected));
  for (std::size_t i = 0; i < layout.children.size(); ++i) {
    const MenuEntry& entry = layout.children[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(entry.text("type"), want.type);
    EXPECT_EQ(entry.text("label"), want.label);
    EXPECT_EQ(entry.flag("visible"), true);
    if (std::string(want.type) == "separator") continue;
    EXPECT_EQ(entry.flag("enabled"), true);
    EXPECT_EQ(entry.number("toggle-state"), want.toggleState);
    EXPECT_EQ(entry.text("toggle-type"), want.toggleState ? "checkmark" : "");
  }
}

TEST_F(TrayMenu, CheckStatesFollowTheItemsStates) {
  const auto& items = model->menu->items();
  items[1]->setState(ControlState::Off);
  items[4]->setState(ControlState::On);
  const int updates = host->signalCount("ItemsPropertiesUpdated");
  settle();
  // Two changes in one pass reach hosts as one update.
  EXPECT_EQ(host->signalCount("ItemsPropertiesUpdated"), updates + 1);
  const MenuLayout layout = host->menuLayout(service);
  EXPECT_EQ(layout.find("CPU")->number("toggle-state"), 1);
  EXPECT_EQ(layout.find("Memory")->number("toggle-state"), 0);
  EXPECT_EQ(layout.find("Colors")->number("toggle-state"), 1);
}

TEST_F(TrayMenu, UpdatesCarryOnlyThePropertiesThatChanged) {
  using Names = std::vector<std::string>;
  const std::int32_t colors = idOf("Colors"), memory = idOf("Memory");
  struct Case {
    const char* what;
    std::function<void()> change;
    std::map<std::int32_t, Names> updated;
  };
  const Case cases[] = {
      {"a check mark", [&] { model->menu->items()[4]->setState(ControlState::On); }, {{colors, {"toggle-state"}}}},
      {"two check marks",
       [&] {
         model->menu->items()[4]->setState(ControlState::Off);
         model->menu->items()[1]->setState(ControlState::Off);
       },
       {{memory, {"toggle-state"}}, {colors, {"toggle-state"}}}},
      {"enabling", [&] { model->menu->items()[1]->setEnabled(false); }, {{memory, {"enabled"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int updates = host->signalCount("ItemsPropertiesUpdated");
    c.change();
    settle();
    EXPECT_EQ(host->signalCount("ItemsPropertiesUpdated"), updates + 1);
    EXPECT_EQ(host->lastItemsUpdate().updated, c.updated);
    EXPECT_TRUE(host->lastItemsUpdate().removed.empty());
  }
  // A state set to what it was changes nothing hosts need to hear of.
  const int updates = host->signalCount("ItemsPropertiesUpdated");
  model->menu->items()[0]->setState(ControlState::On);
  settle();
  EXPECT_EQ(host->signalCount("ItemsPropertiesUpdated"), updates);
}

TEST_F(TrayMenu, ClickingColorsFlipsItAndLeavesTheWidgetsAlone) {
  const int updates = host->signalCount("ItemsPropertiesUpdated");
  ASSERT_TRUE(host->menuEvent(service, idOf("Colors")));
  settle();
  const MenuLayout layout = host->menuLayout(service);
  EXPECT_EQ(layout.find("Colors")->number("toggle-state"), 1);
  for (const char* widget : {"CPU", "Memory", "Disk"}) EXPECT_EQ(layout.find(widget)->number("toggle-state"), 1);
  EXPECT_EQ(model->item->length(), 84);
  EXPECT_GT(host->signalCount("ItemsPropertiesUpdated"), updates);
}

TEST_F(TrayMenu, EventsOtherThanClicksRunNothing) {
  for (const char* event : {"hovered", "opened", "closed"})
    EXPECT_TRUE(host->menuEvent(service, idOf("Memory"), event));
  settle();
  const MenuLayout layout = host->menuLayout(service);
  EXPECT_EQ(layout.find("Memory")->number("toggle-state"), 1);
  EXPECT_EQ(model->item->length(), 84);
}

TEST_F(TrayMenu, QuitRunsItsAction) {
  ASSERT_TRUE(host->menuEvent(service, idOf("Quit Velmora")));
  EXPECT_TRUE(model->quit);
}

TEST_F(TrayMenu, EventGroupClicksEachKnownItemAndNamesTheUnknownOnes) {
  std::vector<std::int32_t> errors;
  ASSERT_TRUE(host->menuEventGroup(service, {idOf("Memory"), 99, idOf("Disk")}, &errors));
  EXPECT_EQ(errors, std::vector<std::int32_t>{99});
  EXPECT_EQ(model->item->length(), 28);
  EXPECT_FALSE(host->menuEventGroup(service, {42}, &errors));
}

TEST_F(TrayMenu, UnknownIdsAreRefusedWithoutHarm) {
  EXPECT_FALSE(host->menuEvent(service, 99));
  EXPECT_FALSE(host->menuEvent(service, -1));
  EXPECT_FALSE(host->menuProperty(service, 99, "label"));
  EXPECT_FALSE(host->aboutToShow(service, 99));
  EXPECT_TRUE(host->menuLayout(service, 99).children.empty());
  // A separator takes a click and does nothing.
  const MenuLayout layout = host->menuLayout(service);
  EXPECT_TRUE(host->menuEvent(service, layout.children.at(3).id));
  EXPECT_EQ(host->menuLayout(service).children.size(), 7u);
}

TEST_F(TrayMenu, PropertiesByItemAndByGroup) {
  using Value = std::variant<std::string, bool, std::int32_t>;
  EXPECT_EQ(host->menuProperty(service, idOf("Disk"), "label"), std::optional<Value>(std::string("Disk")));
  EXPECT_FALSE(host->menuProperty(service, idOf("Quit Velmora"), "toggle-state"));

  const auto group = host->groupProperties(service, {idOf("CPU"), idOf("Quit Velmora"), 77}, {"label", "toggle-state"});
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0].second, (std::vector<std::string>{"label", "toggle-state"}));
  EXPECT_EQ(group[1].second, (std::vector<std::string>{"label"}));

  const MenuLayout onlyLabels = host->menuLayout(service, 0, -1, {"label"});
  for (const auto& entry : onlyLabels.children)
    for (const auto& [name, value] : entry.properties) EXPECT_EQ(name, "label");
  const MenuLayout rootOnly = host->menuLayout(service, 0, 0);
  EXPECT_TRUE(rootOnly.children.empty());
}

TEST_F(TrayMenu, RequestsBeyondAnyMenuGetAnswersTheSizeOfThisOne) {
  // A million names, nearly all repeats or unknown: the reply names each property once.
  std::vector<std::string> names(1'000'000, "no-such-property");
  for (std::size_t i = 0; i < names.size(); i += 2) names[i] = "label";
  const MenuLayout labels = host->menuLayout(service, 0, -1, names);
  ASSERT_EQ(labels.children.size(), 7u);
  for (const auto& entry : labels.children)
    for (const auto& [name, value] : entry.properties) EXPECT_EQ(name, "label");

  // Ids far past the menu's, and each of its own many times: one answer an item.
  std::vector<std::int32_t> ids(300'000);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int32_t>(i % 100);
  const auto group = host->groupProperties(service, ids, {"label"});
  ASSERT_EQ(group.size(), 8u);
  for (std::size_t i = 0; i < group.size(); ++i) EXPECT_EQ(group[i].first, static_cast<std::int32_t>(i));

  // Depths at the ends of the range: every depth below 0 means the whole menu.
  for (std::int32_t depth : {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
    EXPECT_EQ(host->menuLayout(service, 0, depth).children.size(), 7u) << depth;
}

TEST_F(TrayMenu, GroupsLongerThanAnyMenuAreRefusedWhole) {
  const std::vector<std::int32_t> clicks(10'000, idOf("Memory"));
  std::string error;
  EXPECT_FALSE(host->menuEventGroup(service, clicks, nullptr, &error));
  EXPECT_EQ(error, "org.freedesktop.DBus.Error.LimitsExceeded");
  EXPECT_EQ(host->aboutToShowGroupError(service, std::vector<std::int32_t>(10'000, 0)),
            "org.freedesktop.DBus.Error.LimitsExceeded");
  EXPECT_EQ(host->aboutToShowGroupError(service, {0, 1, 99}), "");
  settle();
  EXPECT_EQ(model->item->length(), 84);
  EXPECT_EQ(host->menuLayout(service).find("Memory")->number("toggle-state"), 1);
}

TEST_F(TrayMenu, AnotherMenuIsANewLayout) {
  const std::uint32_t revision = host->menuLayout(service).revision;
  const int layouts = host->signalCount("LayoutUpdated");
  auto other = std::make_shared<platform::Menu>();
  other->addItem(std::make_shared<platform::MenuItem>("Only", [](platform::MenuItem&) {}));
  model->item->setMenu(other);
  settle();
  EXPECT_EQ(host->signalCount("LayoutUpdated"), layouts + 1);
  const MenuLayout layout = host->menuLayout(service);
  EXPECT_GT(layout.revision, revision);
  ASSERT_EQ(layout.children.size(), 1u);
  EXPECT_EQ(layout.children[0].text("label"), "Only");
  // The old menu's changes no longer reach hosts.
  const int updates = host->signalCount("ItemsPropertiesUpdated");
  model->menu->items()[0]->setState(ControlState::Off);
  settle();
  EXPECT_EQ(host->signalCount("ItemsPropertiesUpdated"), updates);
}

TEST_F(TrayMenu, AnActionThatReplacesTheMenuRunsToItsEnd) {
  bool finished = false;
  auto replacing = std::make_shared<platform::Menu>();
  replacing->addItem(std::make_shared<platform::MenuItem>("Replace", [&](platform::MenuItem& picked) {
    model->item->setMenu(model->menu);
    replacing.reset();
    finished = picked.title() == "Replace";
  }));
  model->item->setMenu(replacing);
  settle();
  ASSERT_TRUE(host->menuEvent(service, 1));
  EXPECT_TRUE(finished);
  EXPECT_EQ(host->menuLayout(service).children.size(), 7u);
}

TEST_F(TrayMenu, UnderscoresInTitlesStayPlainText) {
  auto other = std::make_shared<platform::Menu>();
  other->addItem(std::make_shared<platform::MenuItem>("Disk_1", [](platform::MenuItem&) {}));
  model->item->setMenu(other);
  settle();
  EXPECT_EQ(host->menuLayout(service).children.at(0).text("label"), "Disk__1");
}

}  // namespace
}  // namespace velmora::testing
