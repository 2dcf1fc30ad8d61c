#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/tray/StatusItemRenderer.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/TrayFixture.h"

namespace velmora::testing {
namespace {

using Sizes = std::vector<std::pair<int, int>>;
using Signals = std::vector<std::string>;

const Sizes squareSizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {44, 44}};
const Sizes wideSizes{{84, 16}, {84, 22}, {92, 24}, {122, 32}, {306, 44}};
// The item's signals that make a panel read its properties again.
const Signals itemSignals{"NewIcon", "XAyatanaNewLabel", "NewToolTip"};
// More than the item's texts and numbers take in one read of every property.
constexpr std::size_t textBytes = 2048;

// How a panel takes in a change of the item.
enum class Reading {
  // Reads the property each signal names.
  EachOnItsSignal,
  // Reads every property again on any signal and takes them all: one signal a
  // change is enough.
  AllOnAnySignal,
  // Reads every property once a burst of signals is over, but takes only the
  // properties the burst's signals name, and none for the label's (waybar).
  NamedOnceABurst,
};

// How a panel program reads the item, and what it is offered to draw.
struct Panel {
  const char* program;
  Reading reading;
  Sizes offered;
};

// The signals a panel that reads as `reading` needs to hear of `changed`.
Signals needed(Reading reading, const Signals& changed) {
  if (reading == Reading::AllOnAnySignal) return {changed.front()};
  Signals heard;
  for (const std::string& signal : changed)
    if (reading == Reading::EachOnItsSignal || signal != "XAyatanaNewLabel") heard.push_back(signal);
  return heard;
}

void PrintTo(const Panel& panel, std::ostream* out) { *out << panel.program; }

std::string panelName(const ::testing::TestParamInfo<Panel>& info) {
  std::string name = info.param.program;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::size_t pixmapBytes(const Sizes& sizes) {
  return std::accumulate(sizes.begin(), sizes.end(), std::size_t{0},
                         [](std::size_t sum, const auto& size) { return sum + 4u * size.first * size.second; });
}

// A fake panel under the panel's own process name, by which the item chooses
// its signals and pixmaps. The fake reads only when a test asks it to, so the
// tests check the signals each way of reading needs (see needed).
class TrayHostReading : public TrayFixture, public ::testing::WithParamInterface<Panel> {
 protected:
  void SetUp() override {
    TrayFixture::SetUp();
    startWatcher(GetParam().program);
    makeTray();
    ASSERT_TRUE(host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == GetParam().offered; }));
    settle();
  }

  std::vector<int> signalCounts() const {
    std::vector<int> counts;
    for (const std::string& member : itemSignals) counts.push_back(host->signalCount(member));
    return counts;
  }
  // The item's signals since `before`, in the order of itemSignals.
  Signals signalsSince(const std::vector<int>& before) const {
    Signals sent;
    for (std::size_t i = 0; i < itemSignals.size(); ++i)
      for (int n = before[i]; n < host->signalCount(itemSignals[i]); ++n) sent.push_back(itemSignals[i]);
    return sent;
  }
};

struct Change {
  const char* what;
  std::function<void(TrayModel&)> make;
  // What changed, in the order of itemSignals: a panel reading each property
  // on its own signal hears each of them.
  Signals changed;
  // In the tool tip's title or body once the change is read.
  const char* shown;
};

TEST_P(TrayHostReading, EachChangeIsHeardOnceByPanelsThatReadAllAndInFullByTheOthers) {
  const Change changes[] = {
      {"a new figure", [](TrayModel& m) { m.setFigure(0, "37%", 0.37f); }, itemSignals, "CPU 37%"},
      {"three new figures at once",
       [](TrayModel& m) {
         for (std::size_t i = 0; i < m.widgets.size(); ++i) m.setFigure(i, "50%", 0.5f);
       },
       itemSignals, "DISK 50%"},
      {"a colour alone",
       [](TrayModel& m) {
         m.widgets[0].value->setTextColor(platform::Color::SystemRed);
         m.publish();
       },
       {"NewIcon"},
       "CPU 50%"},
      {"the disk's details alone",
       [](TrayModel& m) {
         m.readings.diskFree = std::int64_t{250} << 30;
         m.publish();
       },
       {"NewToolTip"},
       "250.0 GiB of 500.0 GiB"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const std::vector<int> before = signalCounts();
    c.make(*model);
    settle();
    const Signals sent = signalsSince(before);
    EXPECT_EQ(sent, needed(GetParam().reading, c.changed));
    // Whichever signal came, what the panel reads then is current.
    const ToolTip tip = host->toolTip(service);
    EXPECT_NE((tip.title + "\n" + tip.description).find(c.shown), std::string::npos) << tip.title << tip.description;
  }
}

TEST_P(TrayHostReading, AReadCarriesThePixmapsThePanelDrawsAndTheTexts) {
  EXPECT_EQ(sizesOf(host->iconPixmaps(service)), GetParam().offered);
  const std::size_t payload = host->allPropertiesPayload(service);
  EXPECT_GE(payload, pixmapBytes(GetParam().offered));
  EXPECT_LT(payload, pixmapBytes(GetParam().offered) + textBytes);
  if (GetParam().reading != Reading::AllOnAnySignal) return;
  // What one change costs a panel that reads everything after each signal.
  const std::vector<int> before = signalCounts();
  model->setFigure(1, "71%", 0.71f);
  settle();
  const std::size_t reads = signalsSince(before).size();
  EXPECT_EQ(reads, 1u);
  EXPECT_LT(reads * host->allPropertiesPayload(service), pixmapBytes(GetParam().offered) + textBytes);
}

// xfce4-panel's tray (a plugin process it names "panel-<id>-systray", cut to
// 15 characters) reads every property after each signal and takes them all;
// waybar reads them all once a burst is over and takes only those its signals
// named, so it must hear the tool tip's signal too. Both draw only the largest
// pixmap. The others read the property a signal names (or show the item by its
// pixmaps and tool tip alone).
INSTANTIATE_TEST_SUITE_P(
    Panels, TrayHostReading,
    ::testing::Values(Panel{"panel-1-systray", Reading::AllOnAnySignal, Sizes{{44, 44}}},
                      Panel{"panel-12-systra", Reading::AllOnAnySignal, Sizes{{44, 44}}},
                      Panel{"waybar", Reading::NamedOnceABurst, Sizes{{306, 44}}},
                      Panel{"lxqt-panel", Reading::EachOnItsSignal, squareSizes},
                      Panel{"swaybar", Reading::EachOnItsSignal, squareSizes},
                      Panel{"mate-panel", Reading::EachOnItsSignal, squareSizes},
                      Panel{"gnome-shell", Reading::EachOnItsSignal, squareSizes},
                      Panel{"some-new-panel", Reading::EachOnItsSignal, squareSizes}),
    panelName);

// A slot of a given height gets the one picture it shows, drawn as among all
// of them: the tallest that fits, or the shortest where none does (the
// tallest is what a panel scaling it to its size asks for). In either shape,
// and the icon when no widget shows, whose sizes are 22 and 44.
TEST(TraySlotPicture, IsTheTallestThatFitsOfAllTheSizesAndTheOnlyOneDrawn) {
  TrayModel model(std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR);
  struct Slot {
    int height, content, icon;
  };
  const Slot slots[] = {
      {tray::largestHeight, 44, 44},
      {22, 22, 22},
      {23, 22, 22},
      {30, 24, 22},
      {100, 44, 44},
      // Smaller than any picture.
      {12, 16, 22},
      {16, 16, 22},
  };
  const auto check = [&](const char* what, int Slot::*expected) {
    SCOPED_TRACE(what);
    for (tray::HostShape shape : {tray::HostShape::Wide, tray::HostShape::Square})
      for (const Slot& slot : slots) {
        SCOPED_TRACE(::testing::Message() << "shape " << static_cast<int>(shape) << ", slot " << slot.height);
        tray::StatusItemRenderer renderer(platform::Appearance::Dark, shape);
        const std::vector<tray::Pixmap> all = renderer.render(*model.item);
        const auto shown = std::find_if(all.begin(), all.end(),
                                        [&](const tray::Pixmap& image) { return image.height == slot.*expected; });
        ASSERT_NE(shown, all.end());
        renderer.setSlotHeight(slot.height);
        EXPECT_EQ(renderer.render(*model.item), std::vector<tray::Pixmap>{*shown});
      }
  };
  check("three widgets", &Slot::content);
  for (int i = 0; i < 3; ++i) model.menu->items()[i]->perform();
  check("the icon", &Slot::icon);
}

class TrayMixedHosts : public TrayFixture {};

// A second tray beside waybar may read single properties and draw any size:
// it gets every signal and every pixmap.
TEST_F(TrayMixedHosts, ASecondHostBesideWaybarGetsEverySignalAndEverySize) {
  makeTray();
  ASSERT_TRUE(host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == Sizes{{306, 44}}; }));
  ASSERT_TRUE(host->ownName("org.kde.StatusNotifierHost-" + std::to_string(getpid()) + "-9"));
  ASSERT_TRUE(host->pumpUntil([&] { return sizesOf(host->iconPixmaps(service)) == squareSizes; }));
  settle();
  const int icons = host->signalCount("NewIcon");
  const int tips = host->signalCount("NewToolTip");
  const int labels = host->signalCount("XAyatanaNewLabel");
  model->setFigure(2, "94%", 0.94f);
  settle();
  EXPECT_EQ(host->signalCount("NewIcon") - icons, 1);
  EXPECT_EQ(host->signalCount("NewToolTip") - tips, 1);
  EXPECT_EQ(host->signalCount("XAyatanaNewLabel") - labels, 1);
}

}  // namespace
}  // namespace velmora::testing
