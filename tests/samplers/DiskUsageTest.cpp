#include "samplers/DiskUsage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/samplers/SamplerTestBed.h"
#include "tests/support/CaseName.h"

namespace velmora {
namespace {

using Answer = std::optional<platform::FileSystemAttributes>;

struct DiskCase {
  std::string name;
  Answer answer;   // the volume's, for the one query of a reading
  float expected;  // NaN for "no figure"
};

class DiskUsageFractionTest : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskUsageFractionTest, PublishesTheUsedShareOfTheHomeVolume) {
  const auto& c = GetParam();
  testing::SamplerTestBed bed;
  bed.fileSystem.home = "/home/ada";
  bed.fileSystem.answers = {c.answer};
  DiskUsage::create(bed.services());

  if (std::isnan(c.expected))
    EXPECT_TRUE(std::isnan(bed.store.diskUsage.value()));
  else
    EXPECT_FLOAT_EQ(bed.store.diskUsage.value(), c.expected);
  // One query, total and free size together, for the home folder; failures are silent.
  EXPECT_EQ(bed.fileSystem.queriedPaths, (std::vector<std::string>{"/home/ada"}));
  EXPECT_TRUE(bed.console.lines.empty());
  EXPECT_TRUE(bed.defaults.values.empty());
}

using Attrs = platform::FileSystemAttributes;
const float nan = std::nanf("");

INSTANTIATE_TEST_SUITE_P(
    Samples, DiskUsageFractionTest,
    ::testing::Values(DiskCase{"QuarterFree", Attrs{1000, 250}, 0.75f}, DiskCase{"AllFree", Attrs{1000, 1000}, 0.0f},
                      DiskCase{"NoneFree", Attrs{1000, 0}, 1.0f},
                      DiskCase{"BeyondThirtyTwoBits", Attrs{8'000'000'000'000, 2'000'000'000'000}, 0.75f},
                      DiskCase{"Unreadable", std::nullopt, nan}, DiskCase{"NoSize", Attrs{0, 0}, nan},
                      // More free than the volume holds cannot be: no figure, never a negative one.
                      DiskCase{"FreeBeyondTheTotal", Attrs{1000, 696090}, nan},
                      DiskCase{"TwiceTheTotalFree", Attrs{1000, 2000}, nan},
                      DiskCase{"NegativeFree", Attrs{1000, -1}, nan}, DiskCase{"NegativeSize", Attrs{-1000, 0}, nan}),
    testing::caseName);

// Each reading is one query, every 30 seconds and no more, however often the
// other figures change: on a network home a query may hold the loop for seconds.
TEST(DiskUsageTest, QueriesTheVolumeOnceAReadingEveryThirtySeconds) {
  testing::SamplerTestBed bed;
  bed.fileSystem.answers = {Attrs{1000, 250}, Attrs{1000, 500}};
  DiskUsage::create(bed.services());
  EXPECT_EQ(bed.fileSystem.queriedPaths.size(), 1u);
  bed.loop.advance(std::chrono::milliseconds(29999));
  EXPECT_EQ(bed.fileSystem.queriedPaths.size(), 1u);
  bed.loop.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(bed.fileSystem.queriedPaths.size(), 2u);
  EXPECT_FLOAT_EQ(bed.store.diskUsage.value(), 0.5f);
  // Others read the same reading without a query of their own.
  EXPECT_EQ(bed.readings.diskFree, 500);
  bed.loop.advance(std::chrono::minutes(10));
  EXPECT_EQ(bed.fileSystem.queriedPaths.size(), 2u + 20u);
}

}  // namespace
}  // namespace velmora
