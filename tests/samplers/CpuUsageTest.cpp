#include "samplers/CpuUsage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/samplers/SamplerTestBed.h"
#include "tests/support/CaseName.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Ticks = std::vector<std::uint64_t>;

// Whether another thread could take the lock right now.
bool lockIsFree(std::mutex& lock) {
  bool free = false;
  std::thread([&] {
    free = lock.try_lock();
    if (free) lock.unlock();
  }).join();
  return free;
}

struct SampleCase {
  std::string name;
  std::optional<std::uint32_t> cpus;
  std::vector<Ticks> samples;  // the first taken at construction, then one per second
  float expected;              // the last published value; NaN for "no figure"
};

class CpuUsageSamplesTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(CpuUsageSamplesTest, PublishesTheBusyShareOfTheLastSpan) {
  const auto& c = GetParam();
  testing::SamplerTestBed bed;
  bed.host.cpus = c.cpus;
  bed.host.loadSamples.assign(c.samples.begin(), c.samples.end());
  const auto published = testing::SamplerTestBed::record(bed.store.cpuUsage);

  CpuUsage::create(bed.services());
  bed.loop.advance(std::chrono::seconds(c.samples.size() - 1));

  ASSERT_EQ(published->size(), c.samples.size());
  if (std::isnan(c.expected))
    EXPECT_TRUE(std::isnan(published->back()));
  else
    EXPECT_FLOAT_EQ(published->back(), c.expected);
  EXPECT_TRUE(bed.console.lines.empty());
}

const float nan = std::nanf("");

INSTANTIATE_TEST_SUITE_P(
    Samples, CpuUsageSamplesTest,
    ::testing::Values(
        // 110 / 190, not the mean of the two CPUs' shares (about 0.5889).
        SampleCase{"TwoCpusOverBothTogether",
                   2,
                   {{100, 50, 800, 10, 200, 100, 600, 0}, {130, 60, 860, 10, 260, 110, 620, 0}},
                   110.0f / 190.0f},
        SampleCase{"FirstSampleSinceStartWithNice", 1, {{10, 5, 80, 5}}, 0.2f},
        SampleCase{"IdleTicksOnly", 1, {{10, 5, 80, 5}, {10, 5, 180, 5}}, 0.0f},
        SampleCase{"NoIdleTicks", 1, {{10, 5, 80, 5}, {20, 15, 80, 15}}, 1.0f},
        SampleCase{"NoCpuCountMeasuresTheFirstCpuOnly",
                   std::nullopt,
                   {{10, 5, 80, 5, 500, 0, 0, 500, 300, 300, 0, 0, 1, 1, 1, 1}},
                   0.2f},
        SampleCase{"CpuCountWithFewerCpusThanSampled", 2, {{10, 5, 80, 5, 10, 5, 80, 5, 900, 0, 0, 0}}, 0.2f},
        SampleCase{"CountersGoingBackwards",
                   2,
                   {{100, 50, 800, 10, 500, 500, 500, 500}, {130, 60, 860, 10, 2, 1, 3, 0}},
                   0.4f},
        SampleCase{"ShortSample", 2, {{100, 50, 800, 10, 200, 100, 600, 0}, {130, 60, 860, 10}}, 0.4f},
        SampleCase{"NoTicksBetweenSamples", 1, {{10, 5, 80, 5}, {10, 5, 80, 5}}, nan}),
    testing::caseName);

TEST(CpuUsageTest, FailingHostCallWritesOneLinePerTickAndKeepsTheLastSample) {
  testing::SamplerTestBed bed;
  bed.host.cpus = 1;
  bed.host.loadSamples = {{100, 50, 800, 50}};
  auto sampler = CpuUsage::create(bed.services());
  const auto published = testing::SamplerTestBed::record(bed.store.cpuUsage);

  bed.host.loadResult = EIO;
  bed.loop.advance(3s);
  EXPECT_EQ(bed.console.lines, std::vector<std::string>(3, "Error KERN_SUCCESS!"));
  EXPECT_TRUE(published->empty());
  EXPECT_FLOAT_EQ(bed.store.cpuUsage.value(), 0.2f);
  EXPECT_TRUE(lockIsFree(sampler->CPUUsageLock));

  // The next good sample is measured against the last good one, over the longer span.
  bed.host.loadResult = platform::hostSuccess;
  bed.host.loadSamples = {{130, 60, 860, 50}};
  bed.loop.advance(1s);
  ASSERT_EQ(published->size(), 1u);
  EXPECT_FLOAT_EQ(published->back(), 0.4f);
  EXPECT_EQ(bed.console.lines.size(), 3u);
}

TEST(CpuUsageTest, FailingFirstSampleLeavesTheCellAndMeasuresTheNextFromStart) {
  testing::SamplerTestBed bed;
  bed.host.loadResult = ENODATA;
  bed.host.loadSamples = {{10, 5, 80, 5}};
  const auto published = testing::SamplerTestBed::record(bed.store.cpuUsage);
  CpuUsage::create(bed.services());
  EXPECT_EQ(bed.console.lines, std::vector<std::string>{"Error KERN_SUCCESS!"});
  EXPECT_TRUE(published->empty());

  bed.host.loadResult = platform::hostSuccess;
  bed.loop.advance(1s);
  EXPECT_EQ(*published, std::vector<float>{0.2f});
}

TEST(CpuUsageTest, SubscribersRunWithTheLockHeld) {
  testing::SamplerTestBed bed;
  bed.host.loadSamples = {{10, 5, 80, 5}};
  std::vector<bool> freeWhilePublishing;
  std::shared_ptr<CpuUsage> sampler;
  bed.store.cpuUsage.subscribe(nullptr, [&](float, float) {
    if (sampler) freeWhilePublishing.push_back(lockIsFree(sampler->CPUUsageLock));
  });
  sampler = CpuUsage::create(bed.services());
  bed.loop.advance(2s);
  EXPECT_EQ(freeWhilePublishing, (std::vector<bool>{false, false}));
  EXPECT_TRUE(lockIsFree(sampler->CPUUsageLock));
}

}  // namespace
}  // namespace velmora
