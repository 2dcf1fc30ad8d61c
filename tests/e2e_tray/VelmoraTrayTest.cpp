#include <gtest/gtest.h>

#include <regex>

#include "platform/Color.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/PanelSession.h"
#include "tests/tray/TrayHost.h"

namespace velmora::testing {
namespace {

using platform::Appearance;
using platform::Color;
using Sizes = std::vector<std::pair<int, int>>;

const Sizes threeWidgets{{84, 22}, {168, 44}, {22, 22}, {44, 44}};
const std::regex threeFigures(R"(CPU (\d+)% · MEM (\d+)% · DISK (\d+)%)");

// The colours a whole percentage can have been drawn in: the scale works on
// the unrounded fraction, so a figure on a threshold may show either side.
std::vector<Color> colorsFor(int percent) {
  std::vector<Color> colors;
  if (percent <= 60) colors.push_back(Color::SystemGreen);
  if (percent >= 60 && percent <= 80) colors.push_back(Color::SystemOrange);
  if (percent >= 80) colors.push_back(Color::SystemRed);
  return colors;
}

class VelmoraTray : public ::testing::Test, public PanelSession {
 protected:
  VelmoraTray() : PanelSession(TRAY_TEST_WATCHER, VELMORA_EXECUTABLE) {}
  void SetUp() override {
    host = std::make_unique<TrayHost>();
    ASSERT_TRUE(startWatcher());
  }
  void TearDown() override { end(); }

  void startVelmoraWithItsMenu() {
    ASSERT_TRUE(startVelmora());
    // Launching ends with the menu in place.
    ASSERT_TRUE(host->pumpUntil([&] { return !host->menuLayout(service).children.empty(); }));
  }
  bool registered() {
    return host->pumpUntil([&] {
      const auto items = host->registeredItems();
      return std::find(items.begin(), items.end(), service) != items.end();
    });
  }
  std::int32_t idOf(const std::string& label) {
    const MenuLayout layout = host->menuLayout(service);
    const MenuEntry* entry = layout.find(label);
    return entry ? entry->id : -1;
  }
  std::optional<std::int32_t> toggleState(const std::string& label) {
    const MenuLayout layout = host->menuLayout(service);
    const MenuEntry* entry = layout.find(label);
    return entry ? entry->number("toggle-state") : std::nullopt;
  }
  void click(const std::string& label) { ASSERT_TRUE(host->menuEvent(service, idOf(label))) << label; }
  bool showsSizes(const Sizes& sizes) {
    return host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == sizes; });
  }
  void quit() {
    click("Quit Velmora");
    EXPECT_EQ(velmora->waitForExit(std::chrono::seconds(10)), 0) << velmora->standardError();
  }

  TempHome home;
  PrivateSessionBus bus;
};

TEST_F(VelmoraTray, ShowsItsItemInThePanel) {
  startVelmoraWithItsMenu();
  ASSERT_TRUE(registered()) << watcher->standardOutput();
  const std::pair<const char*, const char*> expected[] = {
      {"Id", "org.velmora.Velmora"}, {"Category", "Hardware"}, {"Title", "Velmora"},
      {"Status", "Active"},          {"IconName", ""},         {"Menu", "/MenuBar"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(host->stringProperty(service, name), value) << name;
  EXPECT_TRUE(host->boolProperty(service, "ItemIsMenu"));
  EXPECT_TRUE(showsSizes(threeWidgets));
  // The first samples are taken at once; the label carries them as text.
  EXPECT_TRUE(host->pumpUntil([&] {
    return std::regex_match(host->stringProperty(service, "XAyatanaLabel"), threeFigures) &&
           std::regex_match(host->toolTip(service).description, threeFigures);
  })) << host->stringProperty(service, "XAyatanaLabel");
}

TEST_F(VelmoraTray, RegistersAgainWhenThePanelRestartsAndFindsALatePanel) {
  watcher.reset();
  ASSERT_TRUE(host->pumpUntil([&] { return !host->nameHasOwner("org.kde.StatusNotifierWatcher"); }));
  startVelmoraWithItsMenu();  // no panel and no terminal: it waits in the tray
  ASSERT_TRUE(startWatcher());
  ASSERT_TRUE(registered()) << watcher->standardOutput();
  watcher.reset();
  ASSERT_TRUE(startWatcher());
  EXPECT_TRUE(registered()) << watcher->standardOutput();
  EXPECT_TRUE(velmora->running());
}

TEST_F(VelmoraTray, MenuSwitchesWidgetsAndTheChoiceOutlivesTheProgram) {
  startVelmoraWithItsMenu();
  const MenuLayout layout = host->menuLayout(service);
  ASSERT_EQ(layout.children.size(), 7u);
  int separators = 0;
  for (const auto& entry : layout.children) separators += entry.text("type") == "separator";
  EXPECT_EQ(separators, 2);
  for (const char* label : {"CPU", "Memory", "Disk"}) EXPECT_EQ(toggleState(label), 1) << label;
  EXPECT_EQ(toggleState("Colors"), 0);
  EXPECT_EQ(layout.find("Quit Velmora")->text("toggle-type"), "");

  click("Memory");
  EXPECT_TRUE(showsSizes({{56, 22}, {112, 44}, {22, 22}, {44, 44}}));
  EXPECT_TRUE(host->pumpUntil([&] { return toggleState("Memory") == 0; }));
  EXPECT_TRUE(host->pumpUntil([&] {
    return std::regex_match(host->stringProperty(service, "XAyatanaLabel"), std::regex(R"(CPU \d+% · DISK \d+%)"));
  }));
  quit();

  startVelmoraWithItsMenu();
  EXPECT_EQ(toggleState("Memory"), 0);
  EXPECT_EQ(toggleState("CPU"), 1);
  EXPECT_TRUE(showsSizes({{56, 22}, {112, 44}, {22, 22}, {44, 44}}));
}

TEST_F(VelmoraTray, ColorsColourEachFigureAndLeaveTheWidgetsAlone) {
  startVelmoraWithItsMenu();
  click("Colors");
  EXPECT_TRUE(host->pumpUntil([&] { return toggleState("Colors") == 1; }));
  for (const char* label : {"CPU", "Memory", "Disk"}) EXPECT_EQ(toggleState(label), 1) << label;
  EXPECT_TRUE(showsSizes(threeWidgets));
  // Figures move with the machine's load: judge a picture whose label did not change meanwhile.
  std::string seen;
  const bool coloured = host->pumpUntil([&] {
    const std::string before = host->stringProperty(service, "XAyatanaLabel");
    const auto pixmaps = host->iconPixmaps(service);
    seen = host->stringProperty(service, "XAyatanaLabel");
    std::smatch figures;
    if (seen != before || pixmaps.empty() || !std::regex_match(seen, figures, threeFigures)) return false;
    for (int i = 0; i < 3; ++i) {
      const int percent = std::stoi(figures[i + 1]);
      bool shown = false;
      for (Color color : colorsFor(percent))
        shown = shown || showsColor(pixmaps[0], 28 * i, 28 * i + 28, platform::srgb(color, Appearance::Dark));
      if (!shown) return false;
    }
    return true;
  });
  EXPECT_TRUE(coloured) << seen;
}

TEST_F(VelmoraTray, WithNoWidgetTheItemShowsTheIcon) {
  startVelmoraWithItsMenu();
  for (const char* label : {"CPU", "Memory", "Disk"}) click(label);
  EXPECT_TRUE(showsSizes({{22, 22}, {44, 44}}));
  EXPECT_TRUE(host->pumpUntil([&] { return host->stringProperty(service, "XAyatanaLabel").empty(); }));
  click("Disk");
  EXPECT_TRUE(showsSizes({{28, 22}, {56, 44}, {22, 22}, {44, 44}}));
}

TEST_F(VelmoraTray, QuitEndsTheProgram) {
  startVelmoraWithItsMenu();
  ASSERT_TRUE(registered());
  quit();
  EXPECT_TRUE(host->pumpUntil([&] { return host->registeredItems().empty(); }));
}

}  // namespace
}  // namespace velmora::testing
