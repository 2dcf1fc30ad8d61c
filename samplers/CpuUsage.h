#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "samplers/SamplerServices.h"

namespace velmora {

// Publishes the share of processor ticks spent in use since the previous sample,
// over all CPUs together, into the store's cpuUsage once a second.
class CpuUsage {
 public:
  // Takes the first sample (since the system started) at once, then schedules the
  // timer, which keeps the sampler alive: the caller may drop the pointer.
  static std::shared_ptr<CpuUsage> create(const SamplerServices& services);

  CpuUsage(const CpuUsage&) = delete;
  CpuUsage& operator=(const CpuUsage&) = delete;

  // Takes one sample and publishes it; the timer's action.
  void read();

  // Held while a sample is compared with the previous one and published, so the
  // cpuUsage subscribers run with it held; not recursive.
  std::mutex CPUUsageLock;

 private:
  static constexpr std::chrono::milliseconds interval{1000};

  explicit CpuUsage(const SamplerServices& services);

  Store& store_;
  platform::HostCounters& host_;
  platform::Console& console_;
  MachineReadings& readings_;
  // The sample being taken, and the last successful one. Released samples give
  // their buffer to the next one, so steady sampling allocates nothing.
  std::vector<std::uint64_t> cpuInfo;
  std::vector<std::uint64_t> prevCpuInfo;
  bool hasPrevCpuInfo = false;
  std::uint32_t numCPUs = 0;
  // Owned by the run loop, which keeps it (and through it this sampler) to the end.
  platform::Timer* updateTimer = nullptr;
};

}  // namespace velmora
