// The samplers on this machine's own counters, through the real main loop.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "platform/linux/loop/EventLoop.h"
#include "samplers/CpuUsage.h"
#include "samplers/DiskUsage.h"
#include "samplers/MemoryUsage.h"
#include "state/Store.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct RealMachineTest : ::testing::Test {
  const std::unique_ptr<linux_platform::EventLoop> opened = linux_platform::EventLoop::open();
  linux_platform::EventLoop& loop = *opened;
  linux_platform::ProcHostCounters host;
  linux_platform::StatvfsFileSystem fileSystem;
  fakes::FakeUserDefaults defaults;
  Store store{defaults};
  fakes::RecordingConsole console;
  MachineReadings readings;
  SamplerServices services{store, host, fileSystem, loop, console, readings};

  // Runs the loop until `cell` has been written `count` times, or 20 s have passed.
  std::vector<float> runUntilPublished(Observable<float>& cell, std::size_t count) {
    auto values = std::make_shared<std::vector<float>>();
    cell.subscribe(values, [this, values = values.get(), count](float value, float) {
      values->push_back(value);
      if (values->size() == count) loop.stop(0);
    });
    loop.scheduleRepeating(20s, [this] { loop.stop(1); });
    EXPECT_EQ(loop.run(), 0) << "timed out";
    return *values;
  }
};

// The CPUs this process may run on, and all the machine's online CPUs.
unsigned usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}
unsigned onlineCpus() { return static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))); }

// Spins one thread per CPU this process may use until stopped, or for 30 s at most.
class BusyCpus {
 public:
  BusyCpus() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (unsigned i = 0; i < usableCpus(); ++i)
      threads_.emplace_back([this, deadline] {
        while (!stop_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline) {
        }
      });
  }
  ~BusyCpus() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

TEST_F(RealMachineTest, CpuShareRisesWhileEveryCpuIsBusy) {
  BusyCpus busy;
  std::this_thread::sleep_for(200ms);
  CpuUsage::create(services);
  const auto values = runUntilPublished(store.cpuUsage, 3);
  ASSERT_EQ(values.size(), 3u);
  // The later samples cover only busy seconds, on every CPU the test may use (all
  // of them, unless it runs with a narrower affinity).
  const float busyShare = 0.8f * static_cast<float>(usableCpus()) / static_cast<float>(onlineCpus());
  EXPECT_GT(values[1], busyShare);
  EXPECT_GT(values[2], busyShare);
  EXPECT_LE(values[2], 1.0f);
  EXPECT_TRUE(console.lines.empty());
}

// A field of /proc/meminfo in kB (0 when it is missing), read by a plain parser
// of the test's own.
double meminfoKilobytes(const std::string& field) {
  std::ifstream in("/proc/meminfo");
  std::string line, name;
  double kilobytes = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (fields >> name >> kilobytes && name == field + ":") return kilobytes;
  }
  return 0;
}

TEST_F(RealMachineTest, MemoryShareMatchesMeminfo) {
  // Memory moves fast while other programs start and end: compare each published
  // figure with a read taken the moment it is published.
  std::vector<std::pair<float, double>> publishedAndRead;
  store.memoryUsage.subscribe(nullptr, [&](float value, float) {
    const double total = meminfoKilobytes("MemTotal"), inactive = meminfoKilobytes("Inactive(file)");
    publishedAndRead.emplace_back(value, total > 0 ? (total - inactive) / total : -1);
  });
  MemoryUsage::create(services);
  runUntilPublished(store.memoryUsage, 1);
  ASSERT_EQ(publishedAndRead.size(), 2u);
  for (const auto& [published, read] : publishedAndRead) EXPECT_NEAR(published, read, 0.01);
  EXPECT_TRUE(console.lines.empty());
}

// Fresh anonymous memory of this process, every page written, kept until destroyed.
class TouchedMemory {
 public:
  explicit TouchedMemory(std::size_t bytes)
      : bytes_(bytes),
        pages_(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)),
        error_(pages_ == MAP_FAILED ? errno : 0) {
    if (pages_ != MAP_FAILED) std::memset(pages_, 0x5a, bytes_);
  }
  ~TouchedMemory() {
    if (pages_ != MAP_FAILED) munmap(pages_, bytes_);
  }
  TouchedMemory(const TouchedMemory&) = delete;
  TouchedMemory& operator=(const TouchedMemory&) = delete;
  // Why the memory could not be had, or nothing.
  const char* failure() const { return error_ ? std::strerror(error_) : nullptr; }

 private:
  std::size_t bytes_;
  void* pages_;
  int error_;
};

TEST_F(RealMachineTest, MemoryFigureDoesNotFallWhenAProgramTakesMemory) {
  // A program's fresh pages start on the kernel's inactive anonymous list, yet
  // they are memory in use: the figure may rise (the kernel drops file pages to
  // make room) but must not fall by anything near their share. Taken from free
  // memory where there is enough, so that no dropped file pages make up for a
  // fall; other programs' file pages come and go meanwhile, so a few tries.
  const auto sampler = MemoryUsage::create(services);
  ASSERT_TRUE(readings.memoryTotal);
  const std::uint64_t total = *readings.memoryTotal;
  double fall = 1, share = 0;
  for (int attempt = 0; attempt < 5 && fall >= share / 2; ++attempt) {
    const auto freeBytes = static_cast<std::uint64_t>(meminfoKilobytes("MemFree") * 1024);
    const std::uint64_t bytes =
        std::clamp<std::uint64_t>(freeBytes / 3, 256u << 20, std::max<std::uint64_t>(512u << 20, total / 20));
    share = static_cast<double>(bytes) / static_cast<double>(total);
    sampler->read();
    const double before = store.memoryUsage.value();
    TouchedMemory touched(bytes);
    ASSERT_FALSE(touched.failure()) << touched.failure();
    sampler->read();
    fall = before - store.memoryUsage.value();
  }
  EXPECT_LT(fall, share / 2) << "a fall of " << fall << " taking a share of " << share;
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(RealMachineTest, DiskShareMatchesDfForTheHomeVolume) {
  testing::TempHome home;
  DiskUsage::create(services);
  FILE* pipe = popen(("df -B1 --output=size,avail '" + home.home().string() + "'").c_str(), "r");
  ASSERT_TRUE(pipe);
  char header[128];
  double size = 0, avail = 0;
  const bool parsed = std::fgets(header, sizeof header, pipe) && std::fscanf(pipe, "%lf %lf", &size, &avail) == 2;
  pclose(pipe);
  ASSERT_TRUE(parsed);
  EXPECT_NEAR(store.diskUsage.value(), (size - avail) / size, 0.01);
}

}  // namespace
}  // namespace velmora
