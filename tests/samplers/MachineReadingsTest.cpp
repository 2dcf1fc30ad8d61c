#include "samplers/MachineReadings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "samplers/CpuUsage.h"
#include "samplers/DiskUsage.h"
#include "samplers/MemoryUsage.h"
#include "tests/samplers/SamplerTestBed.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Attrs = platform::FileSystemAttributes;

constexpr std::uint64_t kib = 1024;

// What the readings held each time the figure was published.
template <class Reading>
std::shared_ptr<std::vector<Reading>> readingsAtEachFigure(Observable<float>& cell, const Reading& reading) {
  auto seen = std::make_shared<std::vector<Reading>>();
  cell.subscribe(seen, [seen = seen.get(), &reading](float, float) { seen->push_back(reading); });
  return seen;
}

TEST(MachineReadingsTest, TheCpuCountIsTheOneTheFigureIsTakenOver) {
  testing::SamplerTestBed bed;
  bed.host.cpus = 12;
  CpuUsage::create(bed.services());
  EXPECT_EQ(bed.readings.cpuCount, 12u);
  testing::SamplerTestBed unknown;
  unknown.host.cpus = std::nullopt;
  CpuUsage::create(unknown.services());
  EXPECT_EQ(unknown.readings.cpuCount, std::nullopt);
}

TEST(MachineReadingsTest, MemoryIsReadInTheSamePassAsItsFigureAndBeforeItIsPublished) {
  testing::SamplerTestBed bed;
  bed.host.memTotalKilobytes = 8 * kib * kib;
  bed.host.inactiveKilobytes = kib * kib;
  bed.host.availableKilobytes = 3 * kib * kib;
  const auto seen = readingsAtEachFigure(bed.store.memoryUsage, bed.readings.memoryAvailable);
  MemoryUsage::create(bed.services());
  EXPECT_EQ(bed.readings.memoryTotal, 8 * kib * kib * kib);
  bed.host.availableKilobytes = 2 * kib * kib;
  bed.loop.advance(1s);
  // An old kernel lists no MemAvailable: nothing stays from before.
  bed.host.availableKilobytes = std::nullopt;
  bed.loop.advance(1s);
  // A failed read publishes nothing and leaves the readings of the last figure.
  bed.host.inactiveResult = EIO;
  bed.loop.advance(1s);
  EXPECT_EQ(*seen, (std::vector<std::optional<std::uint64_t>>{3 * kib * kib * kib, 2 * kib * kib * kib, std::nullopt}));
  EXPECT_EQ(bed.readings.memoryAvailable, std::nullopt);
  // No memory size, no total to tell.
  testing::SamplerTestBed noTotal;
  noTotal.host.memoryResult = EIO;
  MemoryUsage::create(noTotal.services());
  EXPECT_EQ(noTotal.readings.memoryTotal, std::nullopt);
}

TEST(MachineReadingsTest, TheDiskReadingIsTheFiguresOwnQuery) {
  testing::SamplerTestBed bed;
  bed.fileSystem.answers = {Attrs{1000, 250}, std::nullopt, Attrs{1000, 696090}};
  const auto seen = readingsAtEachFigure(bed.store.diskUsage, bed.readings.diskFree);
  DiskUsage::create(bed.services());
  EXPECT_EQ(bed.readings.diskSize, 1000);
  bed.loop.advance(30s);
  EXPECT_EQ(bed.readings.diskSize, std::nullopt);
  // Kept as read, impossible or not: what tells it judges it.
  bed.loop.advance(30s);
  EXPECT_EQ(*seen, (std::vector<std::optional<std::int64_t>>{250, std::nullopt, 696090}));
  EXPECT_EQ(bed.fileSystem.queriedPaths.size(), 3u);
}

}  // namespace
}  // namespace velmora
