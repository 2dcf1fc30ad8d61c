// Counts every allocation of this test program, so a steady sample can be shown
// to allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "samplers/CpuUsage.h"
#include "samplers/MemoryUsage.h"
#include "state/Store.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/ManualRunLoop.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/linux_host/LinuxSamplerBed.h"
#include "tests/linux_host/ProcFixture.h"

namespace {
std::atomic<long> allocations{0};
}

// This program replaces the global allocation functions to count allocations;
// GCC sees malloc behind new and free behind delete and takes them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace velmora {
namespace {

template <class Action>
long allocationsDuring(Action action) {
  const long before = allocations.load();
  action();
  return allocations.load() - before;
}

struct SteadySamplingTest : ::testing::Test {
  SteadySamplingTest() {
    proc.write("stat", testing::ProcFixture::statFor(256, 1));
    proc.write("meminfo", "MemTotal: 8388608 kB\nInactive: 2097152 kB\nInactive(file): 1048576 kB\n");
    proc.write("possible", "0-255\n");
  }
  testing::ProcFixture proc;
  testing::LinuxSamplerBed bed{proc.root(), proc.possibleCpus()};
};

TEST_F(SteadySamplingTest, ReadingTicksAllocatesNothing) {
  linux_platform::ProcHostCounters machine("/proc");
  for (linux_platform::ProcHostCounters* counters : {&bed.host, &machine}) {
    std::vector<std::uint64_t> ticks;
    ASSERT_EQ(counters->cpuTicks(ticks), platform::hostSuccess);
    EXPECT_EQ(allocationsDuring([&] {
                for (int i = 0; i < 50; ++i) ASSERT_EQ(counters->cpuTicks(ticks), platform::hostSuccess);
              }),
              0);
  }
}

TEST_F(SteadySamplingTest, CpuSamplesAllocateNothing) {
  const auto sampler = CpuUsage::create(bed.services);
  sampler->read();
  EXPECT_EQ(allocationsDuring([&] {
              for (int i = 0; i < 50; ++i) sampler->read();
            }),
            0);
  EXPECT_TRUE(bed.console.lines.empty());
}

TEST_F(SteadySamplingTest, MemorySamplesAllocateNothing) {
  const auto sampler = MemoryUsage::create(bed.services);
  EXPECT_EQ(allocationsDuring([&] {
              for (int i = 0; i < 50; ++i) sampler->read();
            }),
            0);
  EXPECT_FLOAT_EQ(bed.store.memoryUsage.value(), 0.875f);
}

}  // namespace
}  // namespace velmora
