#include "samplers/MemoryUsage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "tests/samplers/SamplerTestBed.h"
#include "tests/support/CaseName.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct MemoryCase {
  std::string name;
  std::uint64_t totalKilobytes;
  std::uint64_t inactiveKilobytes;
  float expected;
};

class MemoryUsageFractionTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryUsageFractionTest, CountsAllButTheInactivePagesAsUsed) {
  const auto& c = GetParam();
  testing::SamplerTestBed bed;
  bed.host.memTotalKilobytes = c.totalKilobytes;
  bed.host.inactiveKilobytes = c.inactiveKilobytes;
  MemoryUsage::create(bed.services());
  EXPECT_FLOAT_EQ(bed.store.memoryUsage.value(), c.expected);
  EXPECT_TRUE(bed.console.lines.empty());
}

// Sizes in kB, as /proc/meminfo gives them.
constexpr std::uint64_t gib = 1024ull * 1024;

INSTANTIATE_TEST_SUITE_P(Samples, MemoryUsageFractionTest,
                         ::testing::Values(MemoryCase{"EightGibOneInactive", 8 * gib, gib, 0.875f},
                                           MemoryCase{"NoInactivePages", 8 * gib, 0, 1.0f},
                                           MemoryCase{"AllInactive", 4 * gib, 4 * gib, 0.0f},
                                           MemoryCase{"OddSize", 24680652, 18198 * 4, 0.99705046f},
                                           // Inactive memory counts in whole 4096-byte pages...
                                           MemoryCase{"InactiveInWholePages", 8, 7, 0.5f},
                                           // ...of which a 32-bit count holds 2^32 - 1, which a float rounds to 2^32.
                                           MemoryCase{"InactivePagesBeyondThirtyTwoBits", std::uint64_t{1} << 50,
                                                      std::uint64_t{1} << 50, 1.0f - 1.0f / 65536}),
                         testing::caseName);

TEST(MemoryUsageTest, FreshInactiveCountEverySecond) {
  testing::SamplerTestBed bed;
  bed.host.memTotalKilobytes = 8 * gib;
  bed.host.inactiveKilobytes = gib;
  const auto published = testing::SamplerTestBed::record(bed.store.memoryUsage);
  MemoryUsage::create(bed.services());
  bed.host.inactiveKilobytes = 2 * gib;
  bed.loop.advance(1s);
  EXPECT_EQ(*published, (std::vector<float>{0.875f, 0.75f}));
}

struct ErrorTextCase {
  std::string name;
  std::string text;
  std::string shownAs;
};

class MemoryUsageErrorLineTest : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(MemoryUsageErrorLineTest, FailedInactiveCountWritesOneLinePerTickAndPublishesNothing) {
  const auto& c = GetParam();
  testing::SamplerTestBed bed;
  bed.host.memTotalKilobytes = 8 * gib;
  bed.host.inactiveResult = EIO;
  bed.host.errorString = c.text;
  const auto published = testing::SamplerTestBed::record(bed.store.memoryUsage);
  MemoryUsage::create(bed.services());
  bed.loop.advance(2s);
  EXPECT_EQ(bed.console.lines, std::vector<std::string>(3, "Error with host_statistics64(): " + c.shownAs));
  EXPECT_TRUE(published->empty());
  EXPECT_FLOAT_EQ(bed.store.memoryUsage.value(), 0.0f);
}

TEST_P(MemoryUsageErrorLineTest, FailedMemorySizeWritesOneLineAndPublishesNoFigure) {
  const auto& c = GetParam();
  testing::SamplerTestBed bed;
  bed.host.memoryResult = ENODATA;
  bed.host.inactiveKilobytes = gib;
  bed.host.errorString = c.text;
  const auto published = testing::SamplerTestBed::record(bed.store.memoryUsage);
  MemoryUsage::create(bed.services());
  bed.loop.advance(2s);
  EXPECT_EQ(bed.console.lines, std::vector<std::string>{"Error with host_info(): " + c.shownAs});
  ASSERT_EQ(published->size(), 3u);
  for (float value : *published) EXPECT_TRUE(std::isnan(value));
}

INSTANTIATE_TEST_SUITE_P(Texts, MemoryUsageErrorLineTest,
                         ::testing::Values(ErrorTextCase{"Ascii", "Input/output error", "Input/output error"},
                                           ErrorTextCase{"NotAscii",
                                                         "Erreur d\xe2\x80\x99"
                                                         "entr\xc3\xa9"
                                                         "e/sortie",
                                                         "unknown error"},
                                           ErrorTextCase{"HighByteAtTheEnd", "No data\xff", "unknown error"}),
                         testing::caseName);

}  // namespace
}  // namespace velmora
