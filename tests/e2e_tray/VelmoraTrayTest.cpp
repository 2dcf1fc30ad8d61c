#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/view/Color.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/tray/CharacterCount.h"
#include "tests/tray/PanelSession.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/TrayHost.h"

namespace velmora::testing {
namespace {

using platform::Appearance;
using platform::Color;
using Sizes = std::vector<std::pair<int, int>>;

// waybar, the watcher's name here, draws the largest wide picture alone: it is offered that one.
const Sizes threeWidgets{{306, 44}};
const Sizes twoWidgets{{204, 44}};
const Sizes squares{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {44, 44}};
// The label pads each figure with figure spaces to its widest, "100%".
const std::string padding = "(?:\u2007)*";
const std::regex threeFigures("CPU " + padding + "(\\d+)% · MEM " + padding + "(\\d+)% · DISK " + padding + "(\\d+)%");
const std::regex twoFigures("CPU " + padding + "\\d+% · DISK " + padding + "\\d+%");
const std::regex spokenFigures(R"(Velmora: processor (\d+) percent, memory (\d+) percent, disk (\d+) percent)");
const std::regex toolTipTitle(R"(Velmora: CPU \d+% · MEM \d+% · DISK \d+%)");
const std::regex toolTipBody(
    "CPU \\d+% of (\\d+) CPUs?\n"
    "Memory \\d+% used, counting free pages, not idle file cache · (\\d+\\.\\d) GiB of (\\d+\\.\\d) GiB left for "
    "programs\n"
    "Disk \\d+% of home used · (\\d+\\.\\d) GiB of (\\d+\\.\\d) GiB, counting reserved blocks");

// A meminfo field in GiB.
double meminfoGib(const std::string& field) {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  double kilobytes = 0;
  std::string unit;
  while (meminfo >> name >> kilobytes >> unit)
    if (name == field + ":") return kilobytes / (1024.0 * 1024.0);
  return -1;
}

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
  VelmoraTray() : PanelSession(TRAY_TEST_WATCHER, VELMORA_EXECUTABLE, TRAY_TEST_PORTAL) {}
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
           std::regex_match(host->toolTip(service).title, toolTipTitle);
  })) << host->stringProperty(service, "XAyatanaLabel");
}

TEST_F(VelmoraTray, TheToolTipTellsWhatEachFigureIsMadeOf) {
  startVelmoraWithItsMenu();
  ToolTip tip;
  std::smatch details;
  ASSERT_TRUE(host->pumpUntil([&] {
    tip = host->toolTip(service);
    return std::regex_match(tip.description, details, toolTipBody);
  })) << tip.description;
  EXPECT_EQ(std::stol(details[1]), sysconf(_SC_NPROCESSORS_CONF));
  // As `free` reports them: the total exactly, what is available as it moves.
  EXPECT_NEAR(std::stod(details[3]), meminfoGib("MemTotal"), 0.051);
  EXPECT_NEAR(std::stod(details[2]), meminfoGib("MemAvailable"), 0.5);
  struct statvfs home {};
  ASSERT_EQ(statvfs(getenv("HOME"), &home), 0);
  const double gib = 1024.0 * 1024.0 * 1024.0;
  const double size = static_cast<double>(home.f_blocks) * home.f_frsize / gib;
  const double used = static_cast<double>(home.f_blocks - home.f_bavail) * home.f_frsize / gib;
  EXPECT_NEAR(std::stod(details[5]), size, 0.051);
  EXPECT_NEAR(std::stod(details[4]), used, 0.5);
  // Hidden figures stay in the body and leave the title.
  click("Memory");
  EXPECT_TRUE(host->pumpUntil([&] {
    tip = host->toolTip(service);
    return tip.title.find("MEM") == std::string::npos &&
           tip.description.find("GiB left for programs (hidden)") != std::string::npos;
  })) << tip.title
      << "\n"
      << tip.description;
}

TEST_F(VelmoraTray, InASquarePanelTheFiguresStandAsAGauge) {
  ASSERT_TRUE(startWatcher("lxqt-panel"));
  startVelmoraWithItsMenu();
  EXPECT_TRUE(showsSizes(squares));
  EXPECT_TRUE(
      host->pumpUntil([&] { return std::regex_match(host->stringProperty(service, "XAyatanaLabel"), threeFigures); }));
  // Clicks on the item cannot open a menu of the item's own: hosts are told so.
  for (const char* method : {"Activate", "SecondaryActivate", "ContextMenu"})
    EXPECT_EQ(host->itemCallError(service, method, 1, 1), "org.freedesktop.DBus.Error.NotSupported") << method;
  click("Memory");
  EXPECT_TRUE(showsSizes(squares));
  for (const char* label : {"CPU", "Disk"}) click(label);
  EXPECT_TRUE(showsSizes({{22, 22}, {44, 44}}));
  EXPECT_TRUE(velmora->running());
}

TEST_F(VelmoraTray, ALightDesktopGetsTheLightLookAndASwitchRedrawsAtOnce) {
  ASSERT_TRUE(startPortal(*host, {"--color-scheme", "2"}));
  startVelmoraWithItsMenu();
  const auto drawnFor = [&](Appearance appearance) {
    const auto pixmaps = host->iconPixmaps(service);
    return sizesOf(pixmaps) == threeWidgets && drawnForLook(pixmaps.back(), appearance);
  };
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Light); }));
  ASSERT_TRUE(host->setColorScheme(1));
  EXPECT_TRUE(host->pumpUntil([&] { return drawnFor(Appearance::Dark); }));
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

// A panel that crashes and comes back over and over (a watcher restarting every
// few tens of milliseconds) is not a line each time: only a host that stays
// away is said, once.
TEST_F(VelmoraTray, APanelRestartingOverAndOverIsNotSaidEachTime) {
  startVelmoraWithItsMenu();
  for (int round = 0; round < 20; ++round) {
    watcher.reset();
    ASSERT_TRUE(startWatcher());
  }
  EXPECT_TRUE(registered()) << watcher->standardOutput();
  EXPECT_TRUE(velmora->running());
  const std::string said = velmora->standardError();
  EXPECT_EQ(said.find("went away"), std::string::npos) << said;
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
  EXPECT_TRUE(showsSizes(twoWidgets));
  EXPECT_TRUE(host->pumpUntil([&] { return toggleState("Memory") == 0; }));
  EXPECT_TRUE(
      host->pumpUntil([&] { return std::regex_match(host->stringProperty(service, "XAyatanaLabel"), twoFigures); }));
  quit();

  startVelmoraWithItsMenu();
  EXPECT_EQ(toggleState("Memory"), 0);
  EXPECT_EQ(toggleState("CPU"), 1);
  EXPECT_TRUE(showsSizes(twoWidgets));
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
        shown = shown || showsColor(pixmaps[0], 102 * i, 102 * i + 102, platform::srgb(color, Appearance::Dark));
      if (!shown) return false;
    }
    return true;
  });
  EXPECT_TRUE(coloured) << seen;
}

TEST_F(VelmoraTray, WithNoWidgetTheItemShowsTheIcon) {
  startVelmoraWithItsMenu();
  for (const char* label : {"CPU", "Memory", "Disk"}) click(label);
  EXPECT_TRUE(showsSizes({{44, 44}}));
  // The label keeps the name: hosts that draw only the label keep an item to click.
  EXPECT_TRUE(host->pumpUntil([&] { return host->stringProperty(service, "XAyatanaLabel") == "Velmora"; }));
  EXPECT_EQ(host->stringProperty(service, "IconAccessibleDesc"), "Velmora: no figure shown");
  click("Disk");
  EXPECT_TRUE(showsSizes({{102, 44}}));
}

TEST_F(VelmoraTray, TheLabelKeepsTheWidthOfItsGuideAndTheFiguresAreToldInWords) {
  startVelmoraWithItsMenu();
  const std::string guide = "CPU 100% · MEM 100% · DISK 100%";
  // Figures move with the machine's load: compare a label and words read
  // while the label stayed the same.
  std::string seen;
  std::string words;
  const bool agree = host->pumpUntil([&] {
    const std::string before = host->stringProperty(service, "XAyatanaLabel");
    const auto all = host->stringProperties(service);
    seen = host->stringProperty(service, "XAyatanaLabel");
    words = all.contains("IconAccessibleDesc") ? all.at("IconAccessibleDesc") : "<missing>";
    std::smatch figures;
    std::smatch spoken;
    if (seen != before || !std::regex_match(seen, figures, threeFigures) ||
        !std::regex_match(words, spoken, spokenFigures))
      return false;
    for (int i = 1; i <= 3; ++i)
      if (figures[i] != spoken[i]) return false;
    return all.contains("AttentionAccessibleDesc") && all.at("AttentionAccessibleDesc") == words &&
           all.contains("XAyatanaLabelGuide") && all.at("XAyatanaLabelGuide") == guide;
  });
  EXPECT_TRUE(agree) << seen << "\n" << words;
  EXPECT_EQ(characterCount(seen), characterCount(guide)) << seen;
  click("Memory");
  EXPECT_TRUE(host->pumpUntil([&] {
    return host->stringProperty(service, "XAyatanaLabelGuide") == "CPU 100% · DISK 100%" &&
           host->stringProperty(service, "IconAccessibleDesc").find("memory") == std::string::npos;
  }));
}

// A settings file can hide every figure before the program starts: the item
// still has its icon, a label to click and words for a screen reader.
TEST_F(VelmoraTray, EveryFigureHiddenInTheSettingsLeavesTheNameToShow) {
  std::filesystem::create_directories(home.configHome());
  std::ofstream(home.configHome() / "org.velmora.Velmora.conf")
      << "cpuStatus=false\nmemoryStatus=false\ndiskStatus=false\n";
  startVelmoraWithItsMenu();
  ASSERT_TRUE(registered()) << watcher->standardOutput();
  EXPECT_TRUE(showsSizes({{44, 44}}));
  EXPECT_EQ(host->stringProperty(service, "XAyatanaLabel"), "Velmora");
  EXPECT_EQ(host->stringProperty(service, "XAyatanaLabelGuide"), "Velmora");
  EXPECT_EQ(host->stringProperty(service, "IconAccessibleDesc"), "Velmora: no figure shown");
  for (const char* label : {"CPU", "Memory", "Disk"}) EXPECT_EQ(toggleState(label), 0) << label;
}

// The tray composes its pictures from glyphs drawn when it was built: once it
// shows its item, it has neither a font nor a drawing library loaded.
TEST_F(VelmoraTray, DrawsWithoutFontOrDrawingLibraries) {
  startVelmoraWithItsMenu();
  ASSERT_TRUE(registered());
  ASSERT_TRUE(showsSizes(threeWidgets));
  const std::string maps = fileText("/proc/" + std::to_string(velmora->pid()) + "/maps");
  ASSERT_NE(maps.find("libsystemd"), std::string::npos) << maps;
  for (const char* library : {"libcairo", "libpixman", "libfontconfig", "libfreetype", "libX11", "libpng"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  EXPECT_EQ(velmora->standardError(), "");
}

TEST_F(VelmoraTray, QuitEndsTheProgram) {
  startVelmoraWithItsMenu();
  ASSERT_TRUE(registered());
  quit();
  EXPECT_TRUE(host->pumpUntil([&] { return host->registeredItems().empty(); }));
}

}  // namespace
}  // namespace velmora::testing
