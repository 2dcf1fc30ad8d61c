#include "platform/linux/host/ProcHostCounters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/linux_host/ProcFixture.h"
#include "tests/support/CaseName.h"

namespace velmora::linux_platform {
namespace {

using Ticks = std::vector<std::uint64_t>;
using platform::CpuStateIdle;
using platform::CpuStateNice;
using platform::CpuStateSystem;
using platform::CpuStateUser;

std::uint32_t configuredCpus() { return static_cast<std::uint32_t>(sysconf(_SC_NPROCESSORS_CONF)); }

// The four counters of one CPU in a base + field stat line (fields numbered from 1):
// user; system + irq + softirq + steal; idle + iowait; nice. Guest time is not added.
Ticks expectedCounters(std::uint64_t base) {
  return {base + 1, (base + 3) + (base + 6) + (base + 7) + (base + 8), (base + 4) + (base + 5), base + 2};
}

struct LineCase {
  std::string name;
  std::string line;
  Ticks counters;
};

class StatLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(StatLineTest, MapsTheKernelStatesOntoFourCounters) {
  testing::ProcFixture proc;
  proc.write("stat", "cpu  9 9 9 9 9 9 9 9 9 9\n" + GetParam().line + "\nintr 1 2 3\n");
  ProcHostCounters counters(proc.root());
  Ticks ticks;
  ASSERT_EQ(counters.cpuTicks(ticks), platform::hostSuccess);
  ASSERT_GE(ticks.size(), 4u);
  EXPECT_EQ(Ticks(ticks.begin(), ticks.begin() + 4), GetParam().counters);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StatLineTest,
    ::testing::Values(
        LineCase{"AllTenFields", "cpu0 10 20 30 40 50 60 70 80 90 100", {10, 30 + 60 + 70 + 80, 40 + 50, 20}},
        LineCase{"OlderKernelWithFourFields", "cpu0 10 20 30 40", {10, 30, 40, 20}},
        LineCase{"SevenFields", "cpu0 10 20 30 40 50 60 70", {10, 30 + 60 + 70, 40 + 50, 20}},
        LineCase{"BeyondThirtyTwoBits",
                 "cpu0 5000000000 1 5000000000 5000000000 0 0 0 0 0 0",
                 {5000000000, 5000000000, 5000000000, 1}}),
    testing::caseName);

TEST(ProcHostCountersTest, ReadsEveryCpuOfABigMachine) {
  testing::ProcFixture proc;
  proc.write("stat", testing::ProcFixture::statFor(256, 1));
  proc.write("possible", "0-255\n");
  ProcHostCounters counters(proc.root(), proc.possibleCpus());
  ASSERT_EQ(counters.cpuCount(), 256u);

  Ticks ticks;
  for (std::uint64_t sample : {1, 2, 3}) {
    proc.write("stat", testing::ProcFixture::statFor(256, sample));
    ASSERT_EQ(counters.cpuTicks(ticks), platform::hostSuccess);
    ASSERT_EQ(ticks.size(), std::size_t{256} * 4);
    for (std::uint64_t cpu = 0; cpu < 256; ++cpu) {
      const Ticks expected = expectedCounters(sample * 1000000 + cpu * 100);
      ASSERT_EQ(Ticks(ticks.begin() + cpu * 4, ticks.begin() + cpu * 4 + 4), expected) << "cpu " << cpu;
    }
  }
}

TEST(ProcHostCountersTest, OfflineCpusReadAsZeros) {
  testing::ProcFixture proc;
  proc.write("stat", "cpu  1 1 1 1\ncpu0 1 2 3 4\ncpu2 5 6 7 8\ncpu3 9 10 11 12\nintr 0\n");
  proc.write("possible", "0-3\n");
  ProcHostCounters counters(proc.root(), proc.possibleCpus());
  ASSERT_EQ(counters.cpuCount(), 4u);
  proc.write("stat", "cpu  1 1 1 1\ncpu0 1 2 3 4\ncpu3 9 10 11 12\nintr 0\n");
  Ticks ticks;
  ASSERT_EQ(counters.cpuTicks(ticks), platform::hostSuccess);
  EXPECT_EQ(ticks, (Ticks{1, 3, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 9, 11, 12, 10}));
}

// However many CPUs the counters list, only those the kernel can have are
// measured: a forged line neither grows the buffer nor adds ticks.
TEST(ProcHostCountersTest, CpusBeyondThoseTheKernelCanHaveAreSkipped) {
  testing::ProcFixture proc;
  proc.write("possible", "0-3\n");
  proc.write("stat", "cpu0 1 2 3 4\ncpu4000000000 1 1 1 1\n");
  ProcHostCounters counters(proc.root(), proc.possibleCpus());
  ASSERT_EQ(counters.cpuCount(), 4u);
  proc.write("stat", "cpu0 1 2 3 4\ncpu4 5 6 7 8\ncpu20000000 1 1 1 1\ncpu99999999999 1 1 1 1\n");
  Ticks ticks;
  ASSERT_EQ(counters.cpuTicks(ticks), platform::hostSuccess);
  EXPECT_EQ(ticks, (Ticks{1, 3, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

struct CpuListCase {
  std::string name;
  std::optional<std::string> possible;  // none: no such file
  std::uint32_t cpus;                   // 0: as many as sysconf says
};

class CpuCountTest : public ::testing::TestWithParam<CpuListCase> {};

TEST_P(CpuCountTest, IsTheNumberOfCpusTheKernelCanHave) {
  const auto& c = GetParam();
  testing::ProcFixture proc;
  proc.write("stat", "cpu0 1 2 3 4\ncpu70000 1 1 1 1\n");
  if (c.possible) proc.write("possible", *c.possible);
  ProcHostCounters counters(proc.root(), proc.possibleCpus());
  EXPECT_EQ(counters.cpuCount(), c.cpus != 0 ? c.cpus : configuredCpus());
}

INSTANTIATE_TEST_SUITE_P(Lists, CpuCountTest,
                         ::testing::Values(CpuListCase{"Range", "0-14\n", 15}, CpuListCase{"One", "0\n", 1},
                                           CpuListCase{"Gaps", "0,2-5\n", 6},
                                           CpuListCase{"TwoRanges", "0-3,8-11\n", 12},
                                           CpuListCase{"WithoutNewline", "0-7", 8},
                                           CpuListCase{"Missing", std::nullopt, 0}, CpuListCase{"Empty", "", 0},
                                           CpuListCase{"NotAList", "all of them\n", 0},
                                           CpuListCase{"BeyondAnyKernel", "0-4000000000\n", 0},
                                           CpuListCase{"BeyondSixtyFourBits", "0-99999999999999999999\n", 0}),
                         testing::caseName);

TEST(ProcHostCountersTest, ReusesTheCallersBuffer) {
  testing::ProcFixture proc;
  proc.write("stat", testing::ProcFixture::statFor(64, 1));
  ProcHostCounters counters(proc.root());
  Ticks ticks;
  ASSERT_EQ(counters.cpuTicks(ticks), platform::hostSuccess);
  const auto* storage = ticks.data();
  ASSERT_EQ(counters.cpuTicks(ticks), platform::hostSuccess);
  EXPECT_EQ(ticks.data(), storage);
}

struct StatErrorCase {
  std::string name;
  std::optional<std::string> stat;  // none: no such file
  int error;
};

class StatErrorTest : public ::testing::TestWithParam<StatErrorCase> {};

TEST_P(StatErrorTest, AnUnusableFileIsAnErrorWithThePlatformsText) {
  const auto& c = GetParam();
  testing::ProcFixture proc;
  if (c.stat) proc.write("stat", *c.stat);
  ProcHostCounters counters(proc.root());
  Ticks ticks;
  const auto result = counters.cpuTicks(ticks);
  EXPECT_EQ(result, c.error);
  EXPECT_STREQ(counters.errorText(result), std::strerror(c.error));
}

INSTANTIATE_TEST_SUITE_P(Files, StatErrorTest,
                         ::testing::Values(StatErrorCase{"Missing", std::nullopt, ENOENT},
                                           StatErrorCase{"Empty", "", ENODATA},
                                           StatErrorCase{"NoCpuLines", "cpu  1 2 3 4\nintr 1 2\n", ENODATA},
                                           StatErrorCase{"TooFewCounters", "cpu0 1 2 3\n", ENODATA},
                                           StatErrorCase{"NotNumbers", "cpu0 a b c d\n", ENODATA}),
                         testing::caseName);

TEST(ProcHostCountersTest, AFileThatAppearsLaterIsRead) {
  testing::ProcFixture proc;
  ProcHostCounters counters(proc.root());
  std::uint32_t pages = 0;
  EXPECT_EQ(counters.inactivePages(pages), ENOENT);
  proc.write("meminfo", "MemTotal: 1000 kB\nInactive: 400 kB\n");
  EXPECT_EQ(counters.inactivePages(pages), platform::hostSuccess);
  EXPECT_EQ(pages, 100u);
}

const char* const meminfo =
    "MemTotal:        8388608 kB\n"
    "MemFree:         1000000 kB\n"
    "Active:          2000000 kB\n"
    "Inactive(anon):    11111 kB\n"
    "Inactive:        1048576 kB\n"
    "Inactive(file):    22222 kB\n"
    "MemAvailable:    3145728 kB\n"
    "HugePages_Total:       0\n";

TEST(ProcHostCountersTest, ReadsTheMemorySizeAndTheInactivePages) {
  testing::ProcFixture proc;
  proc.write("meminfo", meminfo);
  ProcHostCounters counters(proc.root());
  std::uint64_t bytes = 0;
  std::uint32_t pages = 0;
  ASSERT_EQ(counters.physicalMemory(bytes), platform::hostSuccess);
  ASSERT_EQ(counters.inactivePages(pages), platform::hostSuccess);
  EXPECT_EQ(bytes, 8ull * 1024 * 1024 * 1024);
  EXPECT_EQ(pages, 262144u);

  proc.write("meminfo", "MemTotal: 8388608 kB\nInactive: 6 kB\n");
  ASSERT_EQ(counters.inactivePages(pages), platform::hostSuccess);
  EXPECT_EQ(pages, 1u);
}

TEST(ProcHostCountersTest, ReadsTheAvailableMemoryAsFreeReportsIt) {
  testing::ProcFixture proc;
  proc.write("meminfo", meminfo);
  ProcHostCounters counters(proc.root());
  std::uint64_t bytes = 0;
  ASSERT_EQ(counters.availableMemory(bytes), platform::hostSuccess);
  EXPECT_EQ(bytes, 3ull * 1024 * 1024 * 1024);
  // Kernels before 3.14 have no such line.
  proc.write("meminfo", "MemTotal: 8388608 kB\nInactive: 6 kB\n");
  EXPECT_EQ(counters.availableMemory(bytes), ENODATA);
}

struct MeminfoErrorCase {
  std::string name;
  std::optional<std::string> meminfo;
  int memoryError;
  int inactiveError;
};

class MeminfoErrorTest : public ::testing::TestWithParam<MeminfoErrorCase> {};

TEST_P(MeminfoErrorTest, AMissingFieldIsAnError) {
  const auto& c = GetParam();
  testing::ProcFixture proc;
  if (c.meminfo) proc.write("meminfo", *c.meminfo);
  ProcHostCounters counters(proc.root());
  std::uint64_t bytes = 77;
  std::uint32_t pages = 77;
  EXPECT_EQ(counters.physicalMemory(bytes), c.memoryError);
  EXPECT_EQ(counters.inactivePages(pages), c.inactiveError);
  // A failed read leaves the caller's value alone.
  if (c.memoryError != 0) {
    EXPECT_EQ(bytes, 77u);
  }
  if (c.inactiveError != 0) {
    EXPECT_EQ(pages, 77u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MeminfoErrorTest,
    ::testing::Values(MeminfoErrorCase{"Missing", std::nullopt, ENOENT, ENOENT},
                      MeminfoErrorCase{"NoInactiveTotal", "MemTotal: 100 kB\nInactive(anon): 4 kB\n", 0, ENODATA},
                      MeminfoErrorCase{"NoMemTotal", "MemFree: 100 kB\nInactive: 4 kB\n", ENODATA, 0},
                      MeminfoErrorCase{"NoNumber", "MemTotal: lots\nInactive:\n", ENODATA, ENODATA},
                      MeminfoErrorCase{"MemTotalBytesBeyondSixtyFourBits",
                                       "MemTotal: 18014398509481984 kB\nInactive: 4 kB\n", EOVERFLOW, 0}),
    testing::caseName);

}  // namespace
}  // namespace velmora::linux_platform
