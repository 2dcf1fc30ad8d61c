#pragma once

#include <chrono>
#include <memory>

#include "samplers/SamplerServices.h"

namespace velmora {

// Publishes the used share of the volume holding the home directory into the
// store's diskUsage every 30 seconds.
class DiskUsage {
 public:
  // Takes the first sample at once, then schedules the timer, which keeps the
  // sampler alive: the caller may drop the pointer.
  static std::shared_ptr<DiskUsage> create(const SamplerServices& services);

  DiskUsage(const DiskUsage&) = delete;
  DiskUsage& operator=(const DiskUsage&) = delete;

  // Takes one sample, one query of the volume for its total and free size,
  // and publishes it; the timer's action.
  void read();

 private:
  static constexpr std::chrono::milliseconds interval{30000};

  explicit DiskUsage(const SamplerServices& services);

  Store& store_;
  platform::FileSystem& fileSystem_;
  MachineReadings& readings_;
  // Owned by the run loop, which keeps it (and through it this sampler) to the end.
  platform::Timer* updateTimer = nullptr;
};

}  // namespace velmora
