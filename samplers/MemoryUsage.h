#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "samplers/SamplerServices.h"

namespace velmora {

// Publishes the share of physical memory in use, counting everything but the
// inactive pages as used, into the store's memoryUsage once a second.
class MemoryUsage {
 public:
  // Reads the memory size once, takes the first sample at once, then schedules the
  // timer, which keeps the sampler alive: the caller may drop the pointer.
  static std::shared_ptr<MemoryUsage> create(const SamplerServices& services);

  MemoryUsage(const MemoryUsage&) = delete;
  MemoryUsage& operator=(const MemoryUsage&) = delete;

  // Takes one sample and publishes it; the timer's action.
  void read();

 private:
  static constexpr std::chrono::milliseconds interval{1000};

  explicit MemoryUsage(const SamplerServices& services);
  void writeError(std::string_view prefix, platform::HostResult code);

  Store& store_;
  platform::HostCounters& host_;
  platform::Console& console_;
  MachineReadings& readings_;
  // Owned by the run loop, which keeps it (and through it this sampler) to the end.
  platform::Timer* updateTimer = nullptr;
  // Physical memory in bytes; 0 when it could not be read.
  float totalSize = 0;
};

}  // namespace velmora
