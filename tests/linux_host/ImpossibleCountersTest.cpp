// Counters no kernel produces, fed through the real /proc readers into the real
// samplers: each gives no figure ("--") or one from 0 to 100 %, never a crash,
// while the figures of real counters stay exactly what the formulas give, and
// counters an old kernel lacks give no figure.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "display/ValueFormat.h"
#include "samplers/CpuUsage.h"
#include "samplers/MemoryUsage.h"
#include "tests/linux_host/LinuxSamplerBed.h"
#include "tests/linux_host/ProcFixture.h"
#include "tests/support/CaseName.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// 2^63 and 2^64 - 1, in the text /proc would carry.
const std::string half = "9223372036854775808";
const std::string most = "18446744073709551615";

struct CpuCase {
  std::string name;
  std::vector<std::string> samples;  // stat texts: the first at start, then one a second
  std::vector<std::string> shown;    // the figure after each
};

void PrintTo(const CpuCase& c, std::ostream* os) { *os << c.name; }

class ImpossibleCpuCountersTest : public ::testing::TestWithParam<CpuCase> {};

TEST_P(ImpossibleCpuCountersTest, GiveNoFigureOrOneWithinAHundredPercent) {
  const auto& c = GetParam();
  testing::ProcFixture proc;
  proc.write("possible", "0-1\n");
  proc.write("stat", c.samples.front());
  testing::LinuxSamplerBed bed(proc.root(), proc.possibleCpus());
  std::vector<std::string> shown;
  bed.store.cpuUsage.subscribe(std::make_shared<int>(),
                               [&](float value, float) { shown.push_back(percentText(value)); });
  const auto sampler = CpuUsage::create(bed.services);
  for (std::size_t i = 1; i < c.samples.size(); ++i) {
    proc.write("stat", c.samples[i]);
    bed.loop.advance(1s);
  }
  EXPECT_EQ(shown, c.shown);
  EXPECT_TRUE(bed.console.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ImpossibleCpuCountersTest,
    ::testing::Values(
        // Real counters: the ratio of the sums, exactly.
        CpuCase{"RealCounters",
                {"cpu0 100 10 50 800 0 0 0 0 0 0\ncpu1 200 0 100 600 0 0 0 0 0 0\n",
                 "cpu0 130 10 60 860 0 0 0 0 0 0\ncpu1 260 0 110 620 0 0 0 0 0 0\n"},
                {"25%", "58%"}},
        CpuCase{"TicksSummingBeyondSixtyFourBits", {"cpu0 " + half + " 0 " + half + " 1 0 0 0 0 0 0\n"}, {"--"}},
        CpuCase{"KernelStatesSummingBeyondSixtyFourBits", {"cpu0 1 0 " + most + " 1 0 " + most + " 0 0 0 0\n"}, {"--"}},
        CpuCase{"CpusSummingBeyondSixtyFourBits", {"cpu0 " + half + " 0 0 0\ncpu1 " + half + " 0 0 0\n"}, {"--"}},
        CpuCase{"ElapsedTicksSummingBeyondSixtyFourBits",
                {"cpu0 0 0 0 1\n", "cpu0 " + half + " 0 " + half + " 1\n"},
                {"0%", "--"}},
        CpuCase{"RandomCounters",
                {"cpu0 17293822569102704640 4611686018427387904 13835058055282163712 9223372036854775807 1 2 3 4 5 6\n"
                 "cpu1 12345678901234567890 9876543210987654321 11111111111111111111 2222222222222222222\n"},
                {"--"}},
        // A CPU index no kernel has: its line is skipped, nothing is allocated for it.
        CpuCase{"HugeCpuIndex", {"cpu0 10 5 5 80\ncpu4000000000 1 1 1 1\n"}, {"20%"}},
        CpuCase{"CountersGoingBackwards", {"cpu0 500 0 500 1000\n", "cpu0 100 0 100 1100\n"}, {"50%", "0%"}}),
    testing::caseName);

struct MemoryCase {
  std::string name;
  std::string meminfo;
  std::string shown;
  std::vector<std::string> lines;  // on standard output
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class ImpossibleMemoryCountersTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(ImpossibleMemoryCountersTest, GiveNoFigureOrOneWithinAHundredPercent) {
  const auto& c = GetParam();
  testing::ProcFixture proc;
  proc.write("meminfo", c.meminfo);
  testing::LinuxSamplerBed bed(proc.root(), proc.possibleCpus());
  const auto sampler = MemoryUsage::create(bed.services);
  EXPECT_EQ(percentText(bed.store.memoryUsage.value()), c.shown);
  EXPECT_EQ(bed.console.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ImpossibleMemoryCountersTest,
    ::testing::Values(MemoryCase{"RealCounters", "MemTotal: 8388608 kB\nInactive(file): 1048576 kB\n", "88%", {}},
                      // 16 GiB with 3.8 GiB inactive, 2.1 GiB of it programs' fresh
                      // memory: that part counts as used (76% if it did not).
                      MemoryCase{"InactiveMostlyAnonymous",
                                 "MemTotal: 16777216 kB\nInactive: 4026532 kB\nInactive(anon): 2181040 kB\n"
                                 "Inactive(file): 1845492 kB\n",
                                 "89%",
                                 {}},
                      // No reading: the store keeps its starting value, the error is said.
                      MemoryCase{"KernelWithOneInactiveList",
                                 "MemTotal: 8388608 kB\nActive: 1048576 kB\nInactive: 1048576 kB\n",
                                 "0%",
                                 {"Error with host_statistics64(): No data available"}},
                      MemoryCase{"AllInactive", "MemTotal: 4194304 kB\nInactive(file): 4194304 kB\n", "0%", {}},
                      MemoryCase{
                          "InactiveAboveMemTotal", "MemTotal: 1048576 kB\nInactive(file): 3145728 kB\n", "--", {}},
                      MemoryCase{"InactiveBytesBeyondSixtyFourBits",
                                 "MemTotal: 8388608 kB\nInactive(file): 18014398509481984 kB\n",
                                 "--",
                                 {}},
                      MemoryCase{"MemTotalBytesBeyondSixtyFourBits",
                                 "MemTotal: 18014398509481984 kB\nInactive(file): 1048576 kB\n",
                                 "--",
                                 {"Error with host_info(): Value too large for defined data type"}},
                      MemoryCase{"NoMemory", "MemTotal: 0 kB\nInactive(file): 0 kB\n", "--", {}}),
    testing::caseName);

}  // namespace
}  // namespace velmora
