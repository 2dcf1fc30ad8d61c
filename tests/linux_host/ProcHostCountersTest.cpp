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
using platform::cpuFieldCount;

std::uint32_t configuredCpus() { return static_cast<std::uint32_t>(sysconf(_SC_NPROCESSORS_CONF)); }

// The counters of one CPU in a base + field stat line (fields numbered from 1):
// the first eight; guest time is left out.
Ticks expectedCounters(std::uint64_t base) {
  Ticks counters;
  for (std::uint64_t field = 1; field <= cpuFieldCount; ++field) counters.push_back(base + field);
  return counters;
}

// The counters of a few CPUs, each given by its leading fields, the rest zero.
Ticks cpusWithFields(const std::vector<Ticks>& cpus) {
  Ticks counters(cpus.size() * cpuFieldCount, 0);
  for (std::size_t cpu = 0; cpu < cpus.size(); ++cpu)
    std::copy(cpus[cpu].begin(), cpus[cpu].end(), counters.begin() + static_cast<std::ptrdiff_t>(cpu * cpuFieldCount));
  return counters;
}

struct LineCase {
  std::string name;
  std::string line;
  Ticks counters;
};

class StatLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(StatLineTest, ReadsTheKernelsEightCounters) {
  testing::ProcFixture proc;
  proc.write("stat", "cpu  9 9 9 9 9 9 9 9 9 9\n" + GetParam().line + "\nintr 1 2 3\n");
  ProcHostCounters counters(proc.root());
  Ticks ticks;
  ASSERT_EQ(counters.cpuTicks(ticks), platform::hostSuccess);
  ASSERT_GE(ticks.size(), cpuFieldCount);
  EXPECT_EQ(Ticks(ticks.begin(), ticks.begin() + cpuFieldCount), GetParam().counters);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StatLineTest,
    ::testing::Values(LineCase{"AllTenFields", "cpu0 10 20 30 40 50 60 70 80 90 100", {10, 20, 30, 40, 50, 60, 70, 80}},
                      LineCase{"OlderKernelWithFourFields", "cpu0 10 20 30 40", {10, 20, 30, 40, 0, 0, 0, 0}},
                      LineCase{"SevenFields", "cpu0 10 20 30 40 50 60 70", {10, 20, 30, 40, 50, 60, 70, 0}},
                      LineCase{"BeyondThirtyTwoBits",
                               "cpu0 5000000000 1 5000000000 5000000000 0 0 0 0 0 0",
                               {5000000000, 1, 5000000000, 5000000000, 0, 0, 0, 0}},
                      LineCase{"NineteenAndTwentyDigits",
                               "cpu0 9999999999999999999 18446744073709551615 00000000000000000000042 7",
                               {9999999999999999999u, 18446744073709551615u, 42, 7, 0, 0, 0, 0}},
                      // A counter beyond 64 bits ends the line: what follows is not shifted into its place.
                      LineCase{"BeyondSixtyFourBits", "cpu0 1 2 3 4 18446744073709551616 6 7 8",
                               {1, 2, 3, 4, 0, 0, 0, 0}},
                      LineCase{"ASignEndsTheLine", "cpu0 1 2 3 4 -5 6", {1, 2, 3, 4, 0, 0, 0, 0}}),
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
    ASSERT_EQ(ticks.size(), std::size_t{256} * cpuFieldCount);
    for (std::uint64_t cpu = 0; cpu < 256; ++cpu) {
      const Ticks expected = expectedCounters(sample * 1000000 + cpu * 100);
      const auto first = ticks.begin() + static_cast<std::ptrdiff_t>(cpu * cpuFieldCount);
      ASSERT_EQ(Ticks(first, first + cpuFieldCount), expected) << "cpu " << cpu;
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
  EXPECT_EQ(ticks, cpusWithFields({{1, 2, 3, 4}, {}, {}, {9, 10, 11, 12}}));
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
  EXPECT_EQ(ticks, cpusWithFields({{1, 2, 3, 4}, {}, {}, {}}));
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
  std::uint64_t kilobytes = 0;
  std::optional<std::uint64_t> available;
  EXPECT_EQ(counters.memInactive(kilobytes, available), ENOENT);
  proc.write("meminfo", "MemTotal: 1000 kB\nInactive(file): 400 kB\n");
  EXPECT_EQ(counters.memInactive(kilobytes, available), platform::hostSuccess);
  EXPECT_EQ(kilobytes, 400u);
}

const char* const meminfo =
    "MemTotal:        8388608 kB\n"
    "MemFree:         1000000 kB\n"
    "Active:          2000000 kB\n"
    "Inactive(anon):  1026354 kB\n"
    "Inactive:        1048576 kB\n"
    "Inactive(file):    22222 kB\n"
    "MemAvailable:    3145728 kB\n"
    "HugePages_Total:       0\n";

TEST(ProcHostCountersTest, ReadsTheMemorySizeAndTheInactiveFilePages) {
  testing::ProcFixture proc;
  proc.write("meminfo", meminfo);
  ProcHostCounters counters(proc.root());
  std::uint64_t total = 0;
  std::uint64_t inactive = 0;
  ASSERT_EQ(counters.memTotal(total), platform::hostSuccess);
  std::optional<std::uint64_t> available;
  ASSERT_EQ(counters.memInactive(inactive, available), platform::hostSuccess);
  EXPECT_EQ(total, 8388608u);
  // Not the whole inactive list: its anonymous part is memory programs hold.
  EXPECT_EQ(inactive, 22222u);
}

TEST(ProcHostCountersTest, ReadsTheAvailableMemoryAsFreeReportsItFromTheSameReading) {
  testing::ProcFixture proc;
  proc.write("meminfo", meminfo);
  ProcHostCounters counters(proc.root());
  std::uint64_t inactive = 0;
  std::optional<std::uint64_t> available;
  ASSERT_EQ(counters.memInactive(inactive, available), platform::hostSuccess);
  EXPECT_EQ(available, 3145728u);
  // Kernels before 3.14 have no such line: the inactive memory still counts.
  proc.write("meminfo", "MemTotal: 8388608 kB\nInactive: 9 kB\nInactive(file): 6 kB\n");
  ASSERT_EQ(counters.memInactive(inactive, available), platform::hostSuccess);
  EXPECT_EQ(inactive, 6u);
  EXPECT_EQ(available, std::nullopt);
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
  std::uint64_t total = 77;
  std::uint64_t inactive = 77;
  EXPECT_EQ(counters.memTotal(total), c.memoryError);
  std::optional<std::uint64_t> available = 77;
  EXPECT_EQ(counters.memInactive(inactive, available), c.inactiveError);
  // A failed read leaves the caller's value alone.
  if (c.memoryError != 0) {
    EXPECT_EQ(total, 77u);
  }
  if (c.inactiveError != 0) {
    EXPECT_EQ(inactive, 77u);
    EXPECT_EQ(available, 77u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MeminfoErrorTest,
    ::testing::Values(MeminfoErrorCase{"Missing", std::nullopt, ENOENT, ENOENT},
                      MeminfoErrorCase{"OnlyTheAnonymousPart", "MemTotal: 100 kB\nInactive(anon): 4 kB\n", 0, ENODATA},
                      // Kernels before 2.6.28 keep one inactive list, not split by kind.
                      MeminfoErrorCase{"OnlyTheWholeInactiveList", "MemTotal: 100 kB\nActive: 50 kB\nInactive: 8 kB\n",
                                       0, ENODATA},
                      MeminfoErrorCase{"NoMemTotal", "MemFree: 100 kB\nInactive(file): 4 kB\n", ENODATA, 0},
                      MeminfoErrorCase{"NoNumber", "MemTotal: lots\nInactive(file):\n", ENODATA, ENODATA},
                      MeminfoErrorCase{"MemTotalBytesBeyondSixtyFourBits",
                                       "MemTotal: 18014398509481984 kB\nInactive(file): 4 kB\n", EOVERFLOW, 0}),
    testing::caseName);

}  // namespace
}  // namespace velmora::linux_platform
