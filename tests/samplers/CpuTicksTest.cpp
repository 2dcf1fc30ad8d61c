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

struct FoldCase {
  std::string name;
  Ticks fields;  // the host's eight counters per CPU
  Ticks states;  // user, system, idle, nice per CPU
};

class CpuStateFoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(CpuStateFoldTest, FoldsTheKernelsCountersIntoFourStatesInPlace) {
  const auto& c = GetParam();
  Ticks ticks = c.fields;
  const auto* storage = ticks.data();
  foldCpuStates(ticks);
  EXPECT_EQ(ticks, c.states);
  EXPECT_EQ(ticks.data(), storage);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, CpuStateFoldTest,
    ::testing::Values(
        // user nice system idle iowait irq softirq steal
        FoldCase{"OneCpu", {10, 20, 30, 40, 50, 60, 70, 80}, {10, 30 + 60 + 70 + 80, 40 + 50, 20}},
        FoldCase{"EachCpuFromItsOwnCounters",
                 {1, 2, 3, 4, 5, 6, 7, 8, 100, 200, 300, 400, 500, 600, 700, 800, 0, 0, 0, 0, 0, 0, 0, 0},
                 {1, 3 + 6 + 7 + 8, 4 + 5, 2, 100, 300 + 600 + 700 + 800, 400 + 500, 200, 0, 0, 0, 0}},
        FoldCase{"SumsBeyondSixtyFourBitsReadAsTheLargestCounter", {1, 2, most, most, 1, 1, 0, 0}, {1, most, most, 2}},
        FoldCase{"PartialCpuAtTheEndIsDropped", {10, 20, 30, 40, 50, 60, 70, 80, 9, 9, 9}, {10, 240, 90, 20}},
        FoldCase{"NoCpus", {}, {}}),
    testing::caseName);

TEST(CpuBusyShareTest, IsTheRatioOfTheSums) {
  EXPECT_FLOAT_EQ(busyShare({110, 190}), 110.0f / 190.0f);
  EXPECT_FLOAT_EQ(busyShare({0, 50}), 0.0f);
  EXPECT_FLOAT_EQ(busyShare({50, 50}), 1.0f);
}

TEST(CpuBusyShareTest, NoElapsedTickIsNotANumber) { EXPECT_TRUE(std::isnan(busyShare({0, 0}))); }

}  // namespace
}  // namespace velmora
