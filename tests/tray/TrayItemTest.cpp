#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>

#include "platform/tray/TrayHostProbe.h"
#include "tests/tray/BusMonitor.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/TrayFixture.h"

namespace velmora::testing {
namespace {

using platform::Appearance;
using platform::Color;
using Sizes = std::vector<std::pair<int, int>>;

// waybar scales the largest of the wide pictures to its size: it is offered that one alone.
const Sizes waybarSizes{{306, 44}};
const Sizes squareSizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {44, 44}};
// The model's figures as the label shows them, each padded to "100%".
constexpr const char* threeFigures = "CPU \u200712% \u00b7 MEM \u200764% \u00b7 DISK \u200793%";
constexpr const char* threeGuide = "CPU 100% \u00b7 MEM 100% \u00b7 DISK 100%";
// One line a widget, each with its details; a hidden widget's line says so.
const std::regex toolTipBody(
    "CPU 12% of \\d+ CPUs?( \\(hidden\\))?\n"
    "Memory 64% used, counting free pages, not idle file cache \u00b7 \\d+\\.\\d GiB of \\d+\\.\\d GiB left for "
    "programs( \\(hidden\\))?\n"
    "Disk 93% of home used \u00b7 \\d+\\.\\d GiB of \\d+\\.\\d GiB, counting reserved blocks"
    "( \\(hidden\\))?");

class TrayItem : public TrayFixture {
 protected:
  // Whether the item's picture is drawn for a panel of that look.
  bool drawnFor(Appearance appearance) {
    const auto pixmaps = host->iconPixmaps(service);
    return !pixmaps.empty() && drawnForLook(pixmaps.back(), appearance);
  }
  void dropTray() {
    model.reset();
    tray.reset();
    itemBus.reset();
    ASSERT_TRUE(host->pumpUntil([&] { return !host->nameHasOwner(service); }));
  }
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
  EXPECT_TRUE(tray::TrayHostProbe::watcherPresent(itemBus.get()));
  ASSERT_TRUE(host->pumpUntil([&] { return host->registeredItems() == std::vector<std::string>{service}; }));

  stopWatcher();
  EXPECT_FALSE(tray::TrayHostProbe::watcherPresent(itemBus.get()));
  startWatcher();
  EXPECT_TRUE(host->pumpUntil([&] { return host->registeredItems() == std::vector<std::string>{service}; }))
      << watcher->standardOutput();
}

TEST_F(TrayItem, AWatcherThatAppearsAfterStartIsPickedUp) {
  stopWatcher();
  makeTray();
  EXPECT_FALSE(tray::TrayHostProbe::watcherPresent(itemBus.get()));
  EXPECT_TRUE(host->nameHasOwner(service));
  startWatcher();
  EXPECT_TRUE(host->pumpUntil([&] { return host->registeredItems() == std::vector<std::string>{service}; }));
}

TEST_F(TrayItem, AnItemWhoseNameIsTakenIsShownByItsConnectionsName) {
  // Another program holds the item's name first (and answers nothing of it).
  sd_bus* raw = nullptr;
  ASSERT_GE(sd_bus_open_user(&raw), 0);
  const linux_platform::BusConnection squatter(raw);
  ASSERT_GE(sd_bus_attach_event(raw, nullptr, SD_EVENT_PRIORITY_NORMAL), 0);
  ASSERT_GE(sd_bus_request_name(raw, service.c_str(), 0), 0);
  makeTray();
  const char* unique = nullptr;
  ASSERT_GE(sd_bus_get_unique_name(itemBus.get(), &unique), 0);
  const std::string item = unique;
  EXPECT_TRUE(host->pumpUntil([&] { return host->registeredItems() == std::vector<std::string>{item}; }))
      << watcher->standardOutput();
  EXPECT_EQ(host->stringProperty(item, "Id"), "org.velmora.Velmora");
  EXPECT_FALSE(host->iconPixmaps(item).empty());
  EXPECT_EQ(host->menuLayout(item).children.size(), 7u);
}

TEST_F(TrayItem, NoBusMeansNoHostAndAnItemThatStillWorks) {
  EXPECT_FALSE(tray::TrayHostProbe::watcherPresent(nullptr));
  tray::TrayStatusBar offline(nullptr, bundle);
  TrayModel offlineModel(offline.statusItemWithLength(84), VELMORA_RESOURCES_DIR);
  offlineModel.menu->items()[1]->perform();
  EXPECT_EQ(offlineModel.item->length(), 56);
}

TEST_F(TrayItem, PropertiesDescribeVelmorasItem) {
  makeTray();
  const std::pair<const char*, const char*> expected[] = {
      {"Id", "org.velmora.Velmora"},
      {"Category", "Hardware"},
      {"Title", "Velmora"},
      {"Status", "Active"},
      {"IconName", ""},
      {"Menu", "/MenuBar"},
      {"XAyatanaLabel", threeFigures},
      {"XAyatanaLabelGuide", threeGuide},
      {"IconAccessibleDesc", "Velmora: processor 12 percent, memory 64 percent, disk 93 percent"},
      {"AttentionAccessibleDesc", "Velmora: processor 12 percent, memory 64 percent, disk 93 percent"},
  };
  // Hosts read them one by one or all at once.
  const std::map<std::string, std::string> all = host->stringProperties(service);
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(host->stringProperty(service, name), value) << name;
    EXPECT_EQ(all.contains(name) ? all.at(name) : "<missing>", value) << name;
  }
  EXPECT_TRUE(host->boolProperty(service, "ItemIsMenu"));
  const ToolTip tip = host->toolTip(service);
  EXPECT_EQ(tip.title, "Velmora: CPU 12% \u00b7 MEM 64% \u00b7 DISK 93%");
  EXPECT_TRUE(std::regex_match(tip.description, toolTipBody)) << tip.description;
}

TEST_F(TrayItem, TheToolTipListsEveryFigureWithItsDetailsAndHiddenOnesToo) {
  makeTray();
  click("Memory");
  click("CPU");
  const ToolTip tip = host->toolTip(service);
  EXPECT_EQ(tip.title, "Velmora: DISK 93%");
  std::smatch lines;
  ASSERT_TRUE(std::regex_match(tip.description, lines, toolTipBody)) << tip.description;
  EXPECT_EQ(lines[1], " (hidden)");
  EXPECT_EQ(lines[2], " (hidden)");
  EXPECT_EQ(lines[3], "");
  // Only the markup the protocol allows, here none at all.
  EXPECT_EQ(tip.description.find_first_of("<>&"), std::string::npos);
  click("Disk");
  const ToolTip none = host->toolTip(service);
  EXPECT_EQ(none.title, "Velmora");
  ASSERT_TRUE(std::regex_match(none.description, lines, toolTipBody)) << none.description;
  EXPECT_EQ(lines[3], " (hidden)");
}

// A home volume may take seconds to answer (NFS, SSHFS): the tool tip tells
// the disk figure's own reading, as its record brings it, however often the
// figures change; the tray reads nothing of the machine itself.
TEST_F(TrayItem, TheToolTipTellsTheDiskFiguresReadingFromItsRecord) {
  makeTray();
  for (int i = 0; i < 50; ++i) {
    model->setFigure(static_cast<std::size_t>(i % 2), std::to_string(i) + "%", static_cast<float>(i) / 100);
    settle();
  }
  constexpr std::int64_t gib = std::int64_t{1} << 30;
  model->readings.diskSize = 100 * gib;
  model->readings.diskFree = 25 * gib;
  model->setFigure(2, "75%", 0.75f);
  settle();
  const std::string body = host->toolTip(service).description;
  EXPECT_NE(body.find("Disk 75% of home used \u00b7 75.0 GiB of 100.0 GiB"), std::string::npos) << body;
  // Before the first reading, or after a failed one, nothing is claimed.
  model->readings.diskSize.reset();
  model->readings.diskFree.reset();
  model->setFigure(2, "--", NAN);
  settle();
  EXPECT_NE(host->toolTip(service).description.find("Disk -- of home used"), std::string::npos);
  EXPECT_EQ(host->toolTip(service).description.find("GiB,"), std::string::npos);
}

TEST_F(TrayItem, IdIsNeverEmpty) {
  for (const std::optional<std::string>& identifier : {std::optional<std::string>(), std::optional<std::string>("")}) {
    makeTray(identifier);
    EXPECT_EQ(host->stringProperty(service, "Id"), "Velmora");
    dropTray();
  }
}

TEST_F(TrayItem, ClicksAndScrollsOnTheItemChangeNothing) {
  makeTray();
  const auto before = host->iconPixmaps(service);
  // The item has nothing to open but its menu: a host that checks the answer
  // learns the click was not taken and can show the menu itself.
  for (const char* method : {"Activate", "SecondaryActivate", "ContextMenu"})
    EXPECT_EQ(host->itemCallError(service, method, 10, 10), "org.freedesktop.DBus.Error.NotSupported") << method;
  settle();
  EXPECT_EQ(host->iconPixmaps(service), before);
  EXPECT_FALSE(model->quit);
}

TEST_F(TrayItem, PixmapsFollowTheShownWidgets) {
  makeTray();
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{306, 44}}));
  click("Memory");
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{204, 44}}));
  click("CPU");
  click("Disk");
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{44, 44}}));
  EXPECT_EQ(host->stringProperty(service, "XAyatanaLabel"), "Velmora");
  click("Disk");
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), (Sizes{{102, 44}}));
  EXPECT_EQ(host->stringProperty(service, "XAyatanaLabel"), "DISK \u200793%");
}

// Hosts that draw the label (mate-panel, GNOME's AppIndicator extension) hear
// of a new one with its guide, and re-read the icon's description on NewIcon.
TEST_F(TrayItem, TheLabelItsGuideAndTheIconsDescriptionFollowTheFigures) {
  startWatcher("mate-panel");
  makeTray();
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* label;
    const char* guide;
    const char* spoken;
  };
  const Step steps[] = {
      {"a new figure", [&] { model->setFigure(0, "5%", 0.05f); },
       "CPU \u2007\u20075% \u00b7 MEM \u200764% \u00b7 DISK \u200793%", threeGuide,
       "Velmora: processor 5 percent, memory 64 percent, disk 93 percent"},
      {"a figure at its widest", [&] { model->setFigure(1, "100%", 1.0f); },
       "CPU \u2007\u20075% \u00b7 MEM 100% \u00b7 DISK \u200793%", threeGuide,
       "Velmora: processor 5 percent, memory 100 percent, disk 93 percent"},
      {"no reading", [&] { model->setFigure(2, "--", NAN); },
       "CPU \u2007\u20075% \u00b7 MEM 100% \u00b7 DISK \u2007\u2007--", threeGuide,
       "Velmora: processor 5 percent, memory 100 percent, disk unknown"},
      {"a figure hidden", [&] { click("Memory"); }, "CPU \u2007\u20075% \u00b7 DISK \u2007\u2007--",
       "CPU 100% \u00b7 DISK 100%", "Velmora: processor 5 percent, disk unknown"},
      {"every figure hidden",
       [&] {
         click("CPU");
         click("Disk");
       },
       "Velmora", "Velmora", "Velmora: no figure shown"},
      {"one shown again", [&] { click("Disk"); }, "DISK \u2007\u2007--", "DISK 100%", "Velmora: disk unknown"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int icons = host->signalCount("NewIcon");
    const int labels = host->signalCount("XAyatanaNewLabel");
    step.change();
    settle();
    EXPECT_GT(host->signalCount("NewIcon"), icons);
    EXPECT_GT(host->signalCount("XAyatanaNewLabel"), labels);
    EXPECT_EQ(host->lastNewLabel(), (std::pair<std::string, std::string>{step.label, step.guide}));
    EXPECT_EQ(host->stringProperty(service, "XAyatanaLabel"), step.label);
    EXPECT_EQ(host->stringProperty(service, "XAyatanaLabelGuide"), step.guide);
    for (const char* name : {"IconAccessibleDesc", "AttentionAccessibleDesc"})
      EXPECT_EQ(host->stringProperty(service, name), step.spoken) << name;
  }
}

TEST_F(TrayItem, PanelsThatFitItemsIntoSquaresGetTheGauge) {
  struct Case {
    const char* panel;
    bool wide;
  };
  const Case cases[] = {
      {"waybar", true},   {"lxqt-panel", false},  {"xfce4-panel", false},
      {"swaybar", false}, {"plasmashell", false}, {"some-new-panel", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    startWatcher(c.panel);
    makeTray();
    EXPECT_EQ(sizesOf(host->iconPixmaps(service)), c.wide ? waybarSizes : squareSizes);
    // The label keeps the short text for hosts that draw it beside the icon.
    EXPECT_EQ(host->stringProperty(service, "XAyatanaLabel"), threeFigures);
    dropTray();
  }
}

TEST_F(TrayItem, TheShapeFollowsThePanelThatShowsTheItemNow) {
  startWatcher("lxqt-panel");
  makeTray();
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), squareSizes);
  int icons = host->signalCount("NewIcon");
  startWatcher("waybar");  // the user switched panels
  EXPECT_TRUE(host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == waybarSizes; }));
  EXPECT_GT(host->signalCount("NewIcon"), icons);
  // A second tray beside waybar may be square: the gauge reads in both.
  icons = host->signalCount("NewIcon");
  ASSERT_TRUE(host->ownName("org.kde.StatusNotifierHost-" + std::to_string(getpid()) + "-9"));
  EXPECT_TRUE(host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == squareSizes; }));
  EXPECT_GT(host->signalCount("NewIcon"), icons);
}

TEST_F(TrayItem, APeerTakingHundredsOfHostNamesCostsAFewSmallProbes) {
  makeTray();
  ASSERT_EQ(sizesOf(host->iconPixmaps(service)), waybarSizes);
  const char* unique = nullptr;
  ASSERT_GE(sd_bus_get_unique_name(itemBus.get(), &unique), 0);
  BusMonitor monitor(unique);
  // One connection takes 300 host names, then leaves with them all: two bursts.
  sd_bus* raw = nullptr;
  ASSERT_GE(sd_bus_open_user(&raw), 0);
  linux_platform::BusConnection churn(raw);
  for (int i = 0; i < 300; ++i) {
    const std::string name = "org.kde.StatusNotifierHost-" + std::to_string(getpid()) + "-" + std::to_string(100 + i);
    ASSERT_GE(sd_bus_request_name(raw, name.c_str(), 0), 0) << name;
  }
  // Hosts it cannot all ask about: the safe square guess.
  EXPECT_TRUE(host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == squareSizes; }));
  churn.reset();
  EXPECT_TRUE(host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == waybarSizes; }));
  // A probe for each burst (one more for changes that come while one is out),
  // and each asks about a few owners at most.
  const int listings = monitor.calls("ListNames");
  EXPECT_GE(listings, 2);
  EXPECT_LE(listings, 4);
  EXPECT_LE(monitor.calls("GetConnectionUnixProcessID"), 8 * listings);
}

TEST_F(TrayItem, TheLookFollowsTheDesktopsPreferenceFromThePortal) {
  struct Case {
    const char* what;
    std::vector<std::string> portal;  // none: no portal at all
    Appearance expected;
  };
  const std::vector<std::string> noPortal{"-"};
  const Case cases[] = {
      {"no portal", noPortal, Appearance::Dark},
      {"no preference", {"--color-scheme", "0"}, Appearance::Dark},
      {"prefer dark", {"--color-scheme", "1"}, Appearance::Dark},
      {"prefer light", {"--color-scheme", "2"}, Appearance::Light},
      {"prefer light, a portal with Read only", {"--no-read-one", "--color-scheme", "2"}, Appearance::Light},
      {"a portal without the setting", {"--no-key"}, Appearance::Dark},
      {"a value of the wrong type", {"--as-string", "--color-scheme", "2"}, Appearance::Dark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stopPortal(*host);
    if (c.portal != noPortal) {
      ASSERT_TRUE(startPortal(*host, c.portal));
    }
    makeTray();
    EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(c.expected); }));
    host->pump(std::chrono::milliseconds(100));  // a late answer would change it now
    EXPECT_TRUE(drawnFor(c.expected));
    dropTray();
  }
}

// GNOME Shell's top bar is dark whatever the desktop prefers; other panels
// follow the preference.
TEST_F(TrayItem, APanelDarkWhateverThePreferenceGetsTheDarkLook) {
  struct Case {
    const char* panel;
    Appearance expected;
  };
  const Case cases[] = {{"gnome-shell", Appearance::Dark}, {"lxqt-panel", Appearance::Light}};
  ASSERT_TRUE(startPortal(*host, {"--color-scheme", "2"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    startWatcher(c.panel);
    makeTray();
    EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(c.expected); }));
    host->pump(std::chrono::milliseconds(100));  // a late answer would change it now
    EXPECT_TRUE(drawnFor(c.expected));
    dropTray();
  }
}

TEST_F(TrayItem, ASwitchOfTheDesktopsPreferenceRedrawsAtOnce) {
  ASSERT_TRUE(startPortal(*host, {"--color-scheme", "1"}));
  makeTray();
  ASSERT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Dark); }));
  struct Step {
    std::uint32_t scheme;
    Appearance expected;
  };
  for (const Step& step :
       {Step{2, Appearance::Light}, Step{0, Appearance::Dark}, Step{2, Appearance::Light}, Step{1, Appearance::Dark}}) {
    const int icons = host->signalCount("NewIcon");
    ASSERT_TRUE(host->setColorScheme(step.scheme));
    EXPECT_TRUE(host->pumpUntil([&] { return host->signalCount("NewIcon") > icons && drawnFor(step.expected); }))
        << step.scheme;
  }
  // A portal that goes leaves the dark look; one that comes back is read again.
  ASSERT_TRUE(host->setColorScheme(2));
  ASSERT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Light); }));
  stopPortal(*host);
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Dark); }));
  ASSERT_TRUE(startPortal(*host, {"--color-scheme", "2"}));
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Light); }));
}

TEST_F(TrayItem, TheIconWithNoWidgetIsTheTrayIconImage) {
  makeTray();
  for (const char* label : {"CPU", "Memory", "Disk"}) click(label);
  const auto pixmaps = host->iconPixmaps(service);
  ASSERT_EQ(sizesOf(pixmaps), (Sizes{{44, 44}}));
  // The icon's bars carry the three scale colours.
  for (Color color : {Color::SystemGreen, Color::SystemOrange, Color::SystemRed})
    for (const auto& pixmap : pixmaps)
      EXPECT_TRUE(showsColor(pixmap, 0, pixmap.width, platform::srgb(color, Appearance::Dark)))
          << platform::colorName(color) << " at " << pixmap.width;
}

TEST_F(TrayItem, EachWidgetShowsItsValueColourWhileColouringIsOn) {
  makeTray();
  auto wide = host->iconPixmaps(service).at(0);
  const int widget = wide.width / 3;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(
        showsColor(wide, widget * i, widget * (i + 1), platform::srgb(model->widgets[i].usageColor, Appearance::Dark)));
    EXPECT_TRUE(showsColor(wide, widget * i, widget * (i + 1), platform::srgb(Color::Label, Appearance::Dark)));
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
        EXPECT_FALSE(
            showsColor(pixmap, column * other, column * (other + 1), platform::srgb(expected, Appearance::Dark)))
            << "colour of widget " << i << " in column " << other;
      }
    }
  }
}

TEST_F(TrayItem, HostsHearOfAChangeOnlyWhenTheContentChanged) {
  // A panel that reads each property on its own signal hears of each change.
  startWatcher("lxqt-panel");
  makeTray();
  struct Case {
    const char* what;
    std::function<void(TrayModel&)> change;
    int newIcons, newToolTips;
  };
  const Case cases[] = {
      {"a sample with the same figures", [](TrayModel& m) { m.setFigure(0, "12%", 0.12f); }, 0, 0},
      {"a font size set to what it was", [](TrayModel& m) { m.widgets[1].title->setFontSize(7); }, 0, 0},
      {"the same menu again", [](TrayModel& m) { m.item->setMenu(m.menu); }, 0, 0},
      {"a figure that changes and changes back",
       [](TrayModel& m) {
         m.setFigure(2, "94%", 0.94f);
         m.setFigure(2, "93%", 0.93f);
       },
       0, 0},
      {"a new figure", [](TrayModel& m) { m.setFigure(0, "13%", 0.13f); }, 1, 1},
      {"three new figures at once",
       [](TrayModel& m) {
         for (std::size_t i = 0; i < m.widgets.size(); ++i) m.setFigure(i, "50%", 0.5f);
       },
       1, 1},
      {"a colour alone",
       [](TrayModel& m) {
         m.widgets[0].value->setTextColor(Color::SystemRed);
         m.publish();
       },
       1, 0},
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
