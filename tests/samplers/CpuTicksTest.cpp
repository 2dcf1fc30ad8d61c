#include "samplers/CpuTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

namespace velmora {
namespace {

using Ticks = std::vector<std::uint64_t>;

struct TickCase {
  std::string name;
  Ticks current;
  std::optional<Ticks> previous;
  std::uint32_t cpus;
  std::uint64_t inUse;
  std::uint64_t total;
};

class CpuTickSumsTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(CpuTickSumsTest, SumsTheElapsedTicksOfAllCpus) {
  const auto& c = GetParam();
  const Ticks none;
  const auto sums = sumCpuTicks(c.current, c.previous ? *c.previous : none, c.previous.has_value(), c.cpus);
  EXPECT_EQ(sums.inUse, c.inUse);
  EXPECT_EQ(sums.total, c.total);
}

const std::uint64_t big = 3'000'000'000;  // beyond 32 bits once two are added
const std::uint64_t half = std::uint64_t{1} << 63;
const std::uint64_t most = ~std::uint64_t{0};

INSTANTIATE_TEST_SUITE_P(
    Samples, CpuTickSumsTest,
    ::testing::Values(
        TickCase{"TwoCpusSummedNotAveraged",
                 {130, 60, 860, 10, 260, 110, 620, 0},
                 Ticks{100, 50, 800, 10, 200, 100, 600, 0},
                 2,
                 110,
                 190},
        TickCase{"SinceStartCountsNiceAsInUse", {10, 5, 80, 5}, std::nullopt, 1, 20, 100},
        TickCase{"OnlyTheCountedCpus", {10, 5, 80, 5, 900, 900, 0, 900}, std::nullopt, 1, 20, 100},
        TickCase{"SumsBeyondThirtyTwoBits", {big, big, big, big}, std::nullopt, 1, 3 * big, 4 * big},
        TickCase{"CounterGoingBackwardsAddsNothing", {95, 60, 860, 10}, Ticks{100, 50, 800, 10}, 1, 10, 70},
        TickCase{"CpuResetToLowerCountersAddsNothing",
                 {130, 60, 860, 10, 1, 1, 10, 0},
                 Ticks{100, 50, 800, 10, 500, 500, 500, 500},
                 2,
                 40,
                 100},
        TickCase{"CpuOfflineBeforeAddsNothing",
                 {130, 60, 860, 10, 5000, 1000, 100, 0},
                 Ticks{100, 50, 800, 10, 0, 0, 0, 0},
                 2,
                 40,
                 100},
        TickCase{"ShortCurrentSampleReadOnlyAsFarAsItGoes",
                 {130, 60, 860, 10},
                 Ticks{100, 50, 800, 10, 200, 100, 600, 0},
                 2,
                 40,
                 100},
        TickCase{"ShortPreviousSampleReadOnlyAsFarAsItGoes",
                 {130, 60, 860, 10, 260, 110, 620, 0},
                 Ticks{100, 50, 800, 10},
                 2,
                 40,
                 100},
        TickCase{"PartialCpuAtTheEndIsNotRead", {10, 5, 80, 5, 7, 7}, std::nullopt, 2, 20, 100},
        TickCase{"NoCpusNoTicks", {10, 5, 80, 5}, std::nullopt, 0, 0, 0},
        // No real counters sum beyond 64 bits: such a sample counts no tick.
        TickCase{"InUseBeyondSixtyFourBitsCountsNothing", {half, 0, 1, half}, std::nullopt, 1, 0, 0},
        TickCase{"TotalBeyondSixtyFourBitsCountsNothing", {1, 1, most, 1}, std::nullopt, 1, 0, 0},
        TickCase{"CpusBeyondSixtyFourBitsCountNothing", {half, 0, 0, 0, half, 0, 0, 0}, std::nullopt, 2, 0, 0},
        TickCase{"ElapsedBeyondSixtyFourBitsCountsNothing", {half, half, 9, 0}, Ticks{0, 0, 1, 0}, 1, 0, 0}),
    testing::caseName);

TEST(CpuBusyShareTest, IsTheRatioOfTheSums) {
  EXPECT_FLOAT_EQ(busyShare({110, 190}), 110.0f / 190.0f);
  EXPECT_FLOAT_EQ(busyShare({0, 50}), 0.0f);
  EXPECT_FLOAT_EQ(busyShare({50, 50}), 1.0f);
}

TEST(CpuBusyShareTest, NoElapsedTickIsNotANumber) { EXPECT_TRUE(std::isnan(busyShare({0, 0}))); }

}  // namespace
}  // namespace velmora
