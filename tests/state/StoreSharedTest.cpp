#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "platform/services/StandardUserDefaults.h"
#include "state/Store.h"
#include "tests/fakes/FakeUserDefaults.h"

namespace velmora {
namespace {

TEST(StoreSharedTest, SimultaneousFirstCallsMakeOneStoreFromTheStandardDefaults) {
  // Outlives the test like the store that refers to it.
  static fakes::FakeUserDefaults defaults;
  defaults.values = {{"cpuStatus", false}};
  platform::setStandardUserDefaults(defaults);

  constexpr int threadCount = 16;
  std::latch start(threadCount);
  std::vector<Store*> seen(threadCount, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < threadCount; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &Store::shared();
    });
  for (auto& thread : threads) thread.join();

  for (Store* store : seen) EXPECT_EQ(store, seen[0]);
  EXPECT_EQ(&seen[0]->defaults, &defaults);
  EXPECT_FALSE(seen[0]->cpuStatus.value());
  EXPECT_EQ(seen[0]->activeWidgets.value(), 2);
  // One construction: four presence checks and one read of the stored key.
  EXPECT_EQ(defaults.reads, 5);

  EXPECT_EQ(&Store::shared(), seen[0]);
  EXPECT_EQ(defaults.reads, 5);
}

}  // namespace
}  // namespace velmora
