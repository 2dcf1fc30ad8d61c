#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "samplers/CpuUsage.h"
#include "samplers/DiskUsage.h"
#include "samplers/MemoryUsage.h"
#include "tests/samplers/SamplerTestBed.h"
#include "tests/support/CaseName.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct TimerCase {
  std::string name;
  std::function<std::weak_ptr<void>(const SamplerServices&)> create;
  Observable<float> Store::*cell;
  std::chrono::milliseconds interval;
};

class SamplerTimerTest : public ::testing::TestWithParam<TimerCase> {
 protected:
  void SetUp() override {
    bed.host.loadSamples = {{10, 5, 80, 5}};
    bed.host.memTotalKilobytes = 16;
  }
  testing::SamplerTestBed bed;
};

TEST_P(SamplerTimerTest, FirstReadingBeforeTheTimerThenOneEveryInterval) {
  const auto& c = GetParam();
  std::vector<std::size_t> timersWhenPublished;
  (bed.store.*c.cell).subscribe(nullptr, [&](float, float) { timersWhenPublished.push_back(bed.loop.timerCount()); });

  const std::weak_ptr<void> sampler = c.create(bed.services());  // the caller keeps no reference
  EXPECT_EQ(timersWhenPublished, std::vector<std::size_t>{0});
  ASSERT_EQ(bed.loop.timerCount(), 1u);
  EXPECT_EQ(bed.loop.timer(0).interval(), c.interval);
  EXPECT_FALSE(sampler.expired());

  bed.loop.advance(c.interval - 1ms);
  EXPECT_EQ(timersWhenPublished.size(), 1u);
  bed.loop.advance(1ms);
  EXPECT_EQ(timersWhenPublished.size(), 2u);
  bed.loop.advance(c.interval * 3);
  EXPECT_EQ(timersWhenPublished.size(), 5u);
  EXPECT_FALSE(sampler.expired());
}

INSTANTIATE_TEST_SUITE_P(
    Samplers, SamplerTimerTest,
    ::testing::Values(
        TimerCase{"Cpu", [](const SamplerServices& s) { return std::weak_ptr<void>(CpuUsage::create(s)); },
                  &Store::cpuUsage, 1000ms},
        TimerCase{"Memory", [](const SamplerServices& s) { return std::weak_ptr<void>(MemoryUsage::create(s)); },
                  &Store::memoryUsage, 1000ms},
        TimerCase{"Disk", [](const SamplerServices& s) { return std::weak_ptr<void>(DiskUsage::create(s)); },
                  &Store::diskUsage, 30000ms}),
    testing::caseName);

}  // namespace
}  // namespace velmora
