#include "display/FigureRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/FigureDetails.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/fakes/FakeUserDefaults.h"

namespace velmora {
namespace {

using platform::Color;
using platform::StatusFigure;

constexpr std::uint64_t gib = std::uint64_t{1} << 30;

// The shipped view over a store, and the records it publishes, each list as
// the front end would be handed it.
class FigureRecordsTest : public ::testing::Test {
 protected:
  FigureRecordsTest() {
    bundle.resources = VELMORA_RESOURCES_DIR;
    view = StatusBarView::createFromNib(bundle, store);
    readings.cpuCount = 8;
    readings.memoryTotal = 16 * gib;
    readings.memoryAvailable = 6 * gib + gib / 2;
    FigureRecords::follow(store, view, readings, [this](std::vector<StatusFigure> figures) {
      // What the view shows by the time the records are made.
      seenValueLabel.push_back(view->CPUValueLabel()->stringValue());
      published.push_back(std::move(figures));
    });
  }
  const std::vector<StatusFigure>& last() const { return published.back(); }

  fakes::FakeUserDefaults defaults;
  Store store{defaults};
  fakes::FakeBundle bundle;
  std::shared_ptr<StatusBarView> view;
  MachineReadings readings;
  std::vector<std::vector<StatusFigure>> published;
  std::vector<std::string> seenValueLabel;
};

TEST_F(FigureRecordsTest, TellEachFigureAsTheViewDrawsItWithItsShareAsANumber) {
  ASSERT_EQ(published.size(), 1u);
  ASSERT_EQ(last().size(), 3u);
  EXPECT_EQ(last()[0].title, "CPU");
  EXPECT_EQ(last()[1].title, "MEM");
  EXPECT_EQ(last()[2].title, "DISK");
  store.cpuUsage.setValue(0.5349f);
  EXPECT_EQ(last()[0].text, "53%");
  EXPECT_EQ(last()[0].fraction, 0.5349f);
  EXPECT_EQ(last()[0].color, Color::Label);
  EXPECT_EQ(last()[0].detail, "CPU 53% of 8 CPUs");
  EXPECT_EQ(last()[0].spoken, "processor 53 percent");
  EXPECT_EQ(last()[0].widest, "100%");
  EXPECT_EQ(seenValueLabel.back(), "53%") << "records made before the view changed";
  store.memoryUsage.setValue(0.78f);
  EXPECT_EQ(last()[1].detail,
            "Memory 78% used, counting free pages, not idle file cache \u00b7 6.5 GiB of 16.0 GiB left for programs");
  EXPECT_EQ(last()[1].spoken, "memory 78 percent");
  // No figure: no share, and the text the view shows for it.
  store.diskUsage.setValue(std::nanf(""));
  EXPECT_EQ(last()[2].text, "--");
  EXPECT_TRUE(std::isnan(last()[2].fraction));
  EXPECT_EQ(last()[2].detail, "Disk -- of home used");
  EXPECT_EQ(last()[2].spoken, "disk unknown");
  store.diskUsage.setValue(1.0f);
  EXPECT_EQ(last()[2].spoken, "disk 100 percent");
  EXPECT_EQ(last()[2].text, last()[2].widest);
}

TEST_F(FigureRecordsTest, FollowTheSwitchesAndTheColours) {
  store.memoryUsage.setValue(0.9f);
  for (const StatusFigure& figure : last()) EXPECT_TRUE(figure.shown);
  store.memoryStatus.setValue(false);
  EXPECT_FALSE(last()[1].shown);
  EXPECT_TRUE(last()[0].shown);
  store.colors.setValue(true);
  EXPECT_EQ(last()[1].color, Color::SystemRed);
  EXPECT_EQ(last()[0].color, Color::SystemGreen);
  // Every write is told, as every write reaches the view.
  const std::size_t count = published.size();
  store.cpuUsage.setValue(store.cpuUsage.value());
  EXPECT_EQ(published.size(), count + 1);
}

// A write of one figure makes its own record again and keeps the others: what
// is published is still what records made afresh from everything tell.
TEST_F(FigureRecordsTest, EachWriteLeavesEveryRecordAsAFreshOneTellsIt) {
  const std::function<void()> steps[] = {
      [&] { store.cpuUsage.setValue(0.25f); },
      [&] {
        readings.memoryAvailable = 2 * gib;
        store.memoryUsage.setValue(0.875f);
      },
      [&] {
        readings.diskSize = std::int64_t{500} * gib;
        readings.diskFree = std::int64_t{125} * gib;
        store.diskUsage.setValue(0.75f);
      },
      [&] { store.cpuUsage.setValue(NAN); },
      [&] { store.colors.setValue(true); },
      [&] { store.diskUsage.setValue(0.9f); },
      [&] { store.diskStatus.setValue(false); },
      [&] { store.memoryUsage.setValue(0.1f); },
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    EXPECT_EQ(last(), FigureRecords(store, view, readings).figures()) << "step " << i;
  }
}

// Byte counts are told in GiB to a tenth exactly as "%.1f" tells them: ties
// (odd quarters of a GiB) go to the even tenth, and counts a double cannot hold
// are rounded as the double holds them.
TEST(FigureDetails, TellGibibytesToATenthAsPrintfDoes) {
  const auto printed = [](std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / static_cast<double>(gib));
    return std::string(text);
  };
  std::vector<std::uint64_t> counts = {0,
                                       1,
                                       gib - 1,
                                       gib,
                                       16 * gib,
                                       (std::uint64_t{1} << 53) - 1,
                                       std::uint64_t{1} << 53,
                                       (std::uint64_t{1} << 53) + 1,
                                       std::numeric_limits<std::uint64_t>::max()};
  const std::uint64_t quarter = gib / 4;
  for (std::uint64_t odd : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{5}, std::uint64_t{7}, std::uint64_t{41},
                            (std::uint64_t{1} << 25) - 1, (std::uint64_t{1} << 25) + 1})
    for (std::uint64_t at : {odd * quarter - 1, odd * quarter, odd * quarter + 1}) counts.push_back(at);
  // Counts spread over the whole exact range, none of them round.
  for (std::uint64_t at = 12345; at < (std::uint64_t{1} << 53); at = at * 3 + 7777) counts.push_back(at);
  for (const std::uint64_t bytes : counts) {
    MachineReadings readings;
    readings.memoryAvailable = bytes;
    readings.memoryTotal = bytes;
    EXPECT_EQ(memoryDetail("5%", readings), "Memory 5% used, counting free pages, not idle file cache \u00b7 " +
                                                printed(bytes) + " of " + printed(bytes) + " left for programs")
        << bytes;
  }
}

// Only a whole percentage is read out as one; any other text claims nothing.
TEST(SpokenFigure, ReadsAWholePercentageAndNothingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"0%", "disk 0 percent"}, {"100%", "disk 100 percent"}, {"--", "disk unknown"},
      {"", "disk unknown"},     {"%", "disk unknown"},        {"5.5%", "disk unknown"},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(spokenFigure("disk", text), words) << text;
}

}  // namespace
}  // namespace velmora
