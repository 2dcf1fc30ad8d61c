// Velmora's three figures against what independent tools say about the same
// moment: vmstat for the processors under a load pinned to known CPUs, df for
// the home volume, /proc/meminfo read here for the memory.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "samplers/CpuUsage.h"
#include "samplers/DiskUsage.h"
#include "samplers/MemoryUsage.h"
#include "state/Store.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/ManualRunLoop.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/linux_host/LinuxSamplerBed.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TextSplit.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Processes that keep given CPUs busy, each pinned to one; ended by PID.
class PinnedLoad {
 public:
  explicit PinnedLoad(const std::vector<int>& cpus) {
    for (int cpu : cpus) {
      const pid_t pid = fork();
      if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(1);
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~PinnedLoad() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  std::size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

TEST(Accuracy, ProcessorShareAgreesWithVmstatUnderAPinnedLoad) {
  const std::vector<int> allowed = allowedCpus();
  ASSERT_FALSE(allowed.empty());
  // One busy CPU on small machines, two on larger ones; never all of them.
  std::vector<int> loaded(allowed.begin(), allowed.begin() + (allowed.size() >= 4 ? 2 : 1));
  PinnedLoad load(loaded);
  ASSERT_EQ(load.size(), loaded.size());
  std::this_thread::sleep_for(300ms);

  LinuxSamplerBed samplers;
  const auto cpu = CpuUsage::create(samplers.services);
  constexpr int intervals = 5;
  ChildProcess vmstat({"/usr/bin/vmstat", "-n", "1", std::to_string(intervals + 1)});
  // Its first line of figures counts from boot; the window starts when it is out.
  ASSERT_TRUE(waitUntil([&] { return splitLines(vmstat.standardOutput()).size() >= 3; }, 10s));
  cpu->read();
  ASSERT_TRUE(waitUntil([&] { return splitLines(vmstat.standardOutput()).size() >= 3 + intervals; }, 20s));
  cpu->read();
  const float ours = samplers.store.cpuUsage.value() * 100;

  const auto output = splitLines(vmstat.standardOutput());
  const auto header = splitWords(output[1]);
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  double busy = 0;
  for (int i = 0; i < intervals; ++i) {
    const auto row = splitWords(output[3 + i]);
    ASSERT_LT(std::max(column("id"), column("wa")), row.size()) << output[3 + i];
    busy += 100 - std::stod(row[column("id")]) - std::stod(row[column("wa")]);
  }
  const double theirs = busy / intervals;
  EXPECT_NEAR(ours, theirs, 3.0) << vmstat.standardOutput();
  RecordProperty("velmora_percent", std::to_string(ours));
  RecordProperty("vmstat_percent", std::to_string(theirs));
  // The pinned load itself must show, or the comparison proves little.
  const double floor = 100.0 * static_cast<double>(loaded.size()) / static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_GE(ours, 0.8 * floor);
  EXPECT_TRUE(samplers.console.lines.empty());
}

// (1K-blocks - Available) / 1K-blocks of df for the volume holding `path`.
double dfUsedShare(const std::string& path) {
  ChildProcess df({"/usr/bin/df", "-k", "-P", path});
  EXPECT_EQ(df.waitForExit(10s), 0) << df.standardError();
  const auto output = splitLines(df.standardOutput());
  EXPECT_EQ(output.size(), 2u) << df.standardOutput();
  const auto row = splitWords(output.back());
  EXPECT_GE(row.size(), 4u);
  const double blocks = std::stod(row.at(1)), available = std::stod(row.at(3));
  return (blocks - available) / blocks;
}

TEST(Accuracy, DiskShareIsDfSizeLessAvailableOverSize) {
  LinuxSamplerBed samplers;
  const std::string home = samplers.fileSystem.homeDirectory();
  ASSERT_FALSE(home.empty());
  const double before = dfUsedShare(home);
  DiskUsage::create(samplers.services);
  const double after = dfUsedShare(home);
  const double ours = samplers.store.diskUsage.value();
  // Other programs write meanwhile; allow what df itself saw move, plus rounding to 1K blocks.
  EXPECT_GE(ours, std::min(before, after) - 1e-4);
  EXPECT_LE(ours, std::max(before, after) + 1e-4);
}

struct Meminfo {
  double total = 0, inactive = 0;
};

Meminfo readMeminfo() {
  std::ifstream in("/proc/meminfo");
  Meminfo info;
  for (std::string name; in >> name;) {
    double kilobytes = 0;
    in >> kilobytes;
    if (name == "MemTotal:") info.total = kilobytes;
    if (name == "Inactive(file):") info.inactive = kilobytes;
    in.ignore(64, '\n');
  }
  return info;
}

TEST(Accuracy, MemoryShareIsTotalLessInactiveOverTotal) {
  // Pages move between lists meanwhile, and on a busy machine they may move
  // away and back between the three reads: a reading between the two of ours
  // (with single precision) is looked for a few times.
  constexpr int tries = 10;
  double low = 0, high = 0, ours = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    LinuxSamplerBed samplers;
    const Meminfo before = readMeminfo();
    MemoryUsage::create(samplers.services);
    const Meminfo after = readMeminfo();
    ASSERT_GT(before.total, 0);
    const double shareBefore = (before.total - before.inactive) / before.total;
    const double shareAfter = (after.total - after.inactive) / after.total;
    ours = samplers.store.memoryUsage.value();
    low = std::min(shareBefore, shareAfter) - 1e-4;
    high = std::max(shareBefore, shareAfter) + 1e-4;
    ASSERT_TRUE(samplers.console.lines.empty());
    if (ours >= low && ours <= high) break;
  }
  EXPECT_GE(ours, low);
  EXPECT_LE(ours, high);
}

}  // namespace
}  // namespace velmora::testing
