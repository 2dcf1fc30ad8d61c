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
  std::vector<Answer> answers;  // the total-size query's, then the free-size query's
  float expected;               // NaN for "no figure"
};

class DiskUsageFractionTest : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskUsageFractionTest, PublishesTheUsedShareOfTheHomeVolume) {
  const auto& c = GetParam();
  testing::SamplerTestBed bed;
  bed.fileSystem.home = "/home/ada";
  bed.fileSystem.answers.assign(c.answers.begin(), c.answers.end());
  DiskUsage::create(bed.services());

  if (std::isnan(c.expected))
    EXPECT_TRUE(std::isnan(bed.store.diskUsage.value()));
  else
    EXPECT_FLOAT_EQ(bed.store.diskUsage.value(), c.expected);
  // Two queries of their own, both for the home folder; failures are silent.
  EXPECT_EQ(bed.fileSystem.queriedPaths, (std::vector<std::string>{"/home/ada", "/home/ada"}));
  EXPECT_TRUE(bed.console.lines.empty());
  EXPECT_TRUE(bed.defaults.values.empty());
}

using Attrs = platform::FileSystemAttributes;
const float nan = std::nanf("");

INSTANTIATE_TEST_SUITE_P(
    Samples, DiskUsageFractionTest,
    ::testing::Values(DiskCase{"QuarterFree", {Attrs{1000, 250}}, 0.75f},
                      DiskCase{"AllFree", {Attrs{1000, 1000}}, 0.0f}, DiskCase{"NoneFree", {Attrs{1000, 0}}, 1.0f},
                      DiskCase{"BeyondThirtyTwoBits", {Attrs{8'000'000'000'000, 2'000'000'000'000}}, 0.75f},
                      DiskCase{"OnlyTheFreeQueryFails", {Attrs{1000, 250}, std::nullopt}, 1.0f},
                      DiskCase{"OnlyTheTotalQueryFails", {std::nullopt, Attrs{1000, 250}}, nan},
                      DiskCase{"BothQueriesFail", {std::nullopt}, nan}),
    testing::caseName);

TEST(DiskUsageTest, SizeQueriesAnswerZeroWhenUnreadable) {
  testing::SamplerTestBed bed;
  bed.fileSystem.answers = {std::nullopt, Attrs{1000, 250}, Attrs{1000, 250}};
  auto sampler = DiskUsage::create(bed.services());
  EXPECT_EQ(sampler->totalDiskSpace(), 1000);
  EXPECT_EQ(sampler->freeDiskSpace(), 250);
  bed.fileSystem.answers = {std::nullopt};
  EXPECT_EQ(sampler->totalDiskSpace(), 0);
  EXPECT_EQ(sampler->freeDiskSpace(), 0);
}

}  // namespace
}  // namespace velmora
