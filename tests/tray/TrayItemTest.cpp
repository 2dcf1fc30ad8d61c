#include <gtest/gtest.h>

#include "platform/tray/TrayHostProbe.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/TrayFixture.h"

namespace velmora::testing {
namespace {

using platform::Appearance;
using platform::Color;
using Sizes = std::vector<std::pair<int, int>>;

class TrayItem : public TrayFixture {
 protected:
  std::int32_t menuId(const std::string& label) {
    const MenuLayout layout = host->menuLayout(service);
    const MenuEntry* entry = layout.find(label);
    return entry ? entry->id : -1;
  }
  void click(const std::string& label) {
    ASSERT_TRUE(host->menuEvent(service, menuId(label))) << label;
    settle();
  }
};

TEST_F(TrayItem, RegistersWithTheWatcherAndAgainWhenThePanelRestarts) {
  makeTray();
  EXPECT_TRUE(linux_platform::TrayHostProbe::watcherPresent(itemBus));
  ASSERT_TRUE(host->pumpUntil([&] { return host->registeredItems() == std::vector<std::string>{service}; }));

  stopWatcher();
  EXPECT_FALSE(linux_platform::TrayHostProbe::watcherPresent(itemBus));
  startWatcher();
  EXPECT_TRUE(host->pumpUntil([&] { return host->registeredItems() == std::vector<std::string>{service}; }))
      << watcher->standardOutput();
}

TEST_F(TrayItem, AWatcherThatAppearsAfterStartIsPickedUp) {
  stopWatcher();
  makeTray();
  EXPECT_FALSE(linux_platform::TrayHostProbe::watcherPresent(itemBus));
  EXPECT_TRUE(host->nameHasOwner(service));
  startWatcher();
  EXPECT_TRUE(host->pumpUntil([&] { return host->registeredItems() == std::vector<std::string>{service}; }));
}

TEST_F(TrayItem, NoBusMeansNoHostAndAnItemThatStillWorks) {
  EXPECT_FALSE(linux_platform::TrayHostProbe::watcherPresent(nullptr));
  linux_platform::TrayStatusBar offline(nullptr, bundle);
  TrayModel offlineModel(offline.statusItemWithLength(84), VELMORA_RESOURCES_DIR);
  offlineModel.menu->items()[1]->perform();
  EXPECT_EQ(offlineModel.item->length(), 56);
}

TEST_F(TrayItem, PropertiesDescribeVelmorasItem) {
  makeTray();
  const std::pair<const char*, const char*> expected[] = {
      {"Id", "org.velmora.Velmora"}, {"Category", "Hardware"}, {"Title", "Velmora"}, {"Status", "Active"},
      {"IconName", ""},           {"Menu", "/MenuBar"},       {"XAyatanaLabel", "CPU 12% \u00b7 MEM 64% \u00b7 DISK 93%"},
      {"XAyatanaLabelGuide", "CPU 100% \u00b7 MEM 100% \u00b7 DISK 100%"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(host->stringProperty(service, name), value) << name;
  EXPECT_TRUE(host->boolProperty(service, "ItemIsMenu"));
  const ToolTip tip = host->toolTip(service);
  EXPECT_EQ(tip.title, "Velmora");
  EXPECT_EQ(tip.description, "CPU 12% \u00b7 MEM 64% \u00b7 DISK 93%");
}

TEST_F(TrayItem, IdIsNeverEmpty) {
  for (const std::optional<std::string>& identifier : {std::optional<std::string>(), std::optional<std::string>("")}) {
    makeTray(identifier);
    EXPECT_EQ(host->stringProperty(service, "Id"), "Velmora");
    model.reset();
    tray.reset();
    itemBus = sd_bus_flush_close_unref(itemBus);
    ASSERT_TRUE(host->pumpUntil([&] { return !host->nameHasOwner(service); }));
  }
}

TEST_F(TrayItem, ClicksAndScrollsOnTheItemChangeNothing) {
  makeTray();
  const auto before = host->iconPixmaps(service);
  for (const char* method : {"Activate", "SecondaryActivate", "ContextMenu"})
    EXPECT_TRUE(host->callItem(service, method, 10, 10)) << method;
  settle();
  EXPECT_EQ(host->iconPixmaps(service), before);
  EXPECT_FALSE(model->quit);
}

TEST_F(TrayItem, PixmapsFollowTheShownWidgets) {
  makeTray();
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{84, 22}, {168, 44}, {22, 22}, {44, 44}}));
  click("Memory");
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{56, 22}, {112, 44}, {22, 22}, {44, 44}}));
  click("CPU");
  click("Disk");
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{22, 22}, {44, 44}}));
  EXPECT_EQ(host->stringProperty(service, "XAyatanaLabel"), "");
  click("Disk");
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{28, 22}, {56, 44}, {22, 22}, {44, 44}}));
  EXPECT_EQ(host->stringProperty(service, "XAyatanaLabel"), "DISK 93%");
}

TEST_F(TrayItem, TheIconWithNoWidgetIsTheTrayIconImage) {
  makeTray();
  for (const char* label : {"CPU", "Memory", "Disk"}) click(label);
  const auto pixmaps = host->iconPixmaps(service);
  ASSERT_EQ(pixmaps.size(), 2u);
  // The icon's bars carry the three scale colours.
  for (Color color : {Color::SystemGreen, Color::SystemOrange, Color::SystemRed})
    for (const auto& pixmap : pixmaps)
      EXPECT_TRUE(showsColor(pixmap, 0, pixmap.width, platform::srgb(color, Appearance::Dark)))
          << platform::colorName(color) << " at " << pixmap.width;
}

TEST_F(TrayItem, EachWidgetShowsItsValueColourWhileColouringIsOn) {
  makeTray();
  auto wide = host->iconPixmaps(service).at(0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(showsColor(wide, 28 * i, 28 * (i + 1), platform::srgb(model->widgets[i].usageColor, Appearance::Dark)));
    EXPECT_TRUE(showsColor(wide, 28 * i, 28 * (i + 1), platform::srgb(Color::Label, Appearance::Dark)));
  }
  click("Colors");
  for (const auto& pixmap : host->iconPixmaps(service)) {
    if (pixmap.width != 84 * pixmap.height / 22) continue;  // the two bar-shaped images
    const int column = pixmap.width / 3;
    for (int i = 0; i < 3; ++i) {
      const Color expected = model->widgets[i].usageColor;
      EXPECT_TRUE(showsColor(pixmap, column * i, column * (i + 1), platform::srgb(expected, Appearance::Dark)))
          << "widget " << i << " at " << pixmap.width;
      for (int other = 0; other < 3; ++other) {
        if (other == i) continue;
        EXPECT_FALSE(showsColor(pixmap, column * other, column * (other + 1), platform::srgb(expected, Appearance::Dark)))
            << "colour of widget " << i << " in column " << other;
      }
    }
  }
}

TEST_F(TrayItem, HostsHearOfAChangeOnlyWhenTheContentChanged) {
  makeTray();
  struct Case {
    const char* what;
    std::function<void(TrayModel&)> change;
    int newIcons, newToolTips;
  };
  const Case cases[] = {
      {"a sample with the same figures", [](TrayModel& m) { m.widgets[0].value->setStringValue("12%"); }, 0, 0},
      {"a font size set to what it was", [](TrayModel& m) { m.widgets[1].title->setFontSize(7); }, 0, 0},
      {"the same menu again", [](TrayModel& m) { m.item->setMenu(m.menu); }, 0, 0},
      {"a figure that changes and changes back", [](TrayModel& m) {
         m.widgets[2].value->setStringValue("94%");
         m.widgets[2].value->setStringValue("93%");
       }, 0, 0},
      {"a new figure", [](TrayModel& m) { m.widgets[0].value->setStringValue("13%"); }, 1, 1},
      {"three new figures at once", [](TrayModel& m) {
         for (auto& widget : m.widgets) widget.value->setStringValue("50%");
       }, 1, 1},
      {"a colour alone", [](TrayModel& m) { m.widgets[0].value->setTextColor(Color::SystemRed); }, 1, 0},
  };
  for (const Case& c : cases) {
    const int icons = host->signalCount("NewIcon");
    const int tips = host->signalCount("NewToolTip");
    const int labels = host->signalCount("XAyatanaNewLabel");
    c.change(*model);
    settle();
    EXPECT_EQ(host->signalCount("NewIcon") - icons, c.newIcons) << c.what;
    EXPECT_EQ(host->signalCount("NewToolTip") - tips, c.newToolTips) << c.what;
    EXPECT_EQ(host->signalCount("XAyatanaNewLabel") - labels, c.newToolTips) << c.what;
  }
}

}  // namespace
}  // namespace velmora::testing
