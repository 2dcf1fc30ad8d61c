#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/HostCounters.h"

namespace velmora::fakes {

// Host counters that play back scripted samples and injected failures.
class FakeHostCounters : public platform::HostCounters {
 public:
  std::optional<std::uint32_t> cpus = 1;
  // Each cpuTicks() takes the next sample; the last one repeats. A sample gives
  // four counters per CPU, user, system, idle and nice, played back as the
  // /proc/stat fields of those names with the other four at zero; a partial CPU
  // at the end is not played back.
  std::deque<std::vector<std::uint64_t>> loadSamples;
  platform::HostResult loadResult = platform::hostSuccess;
  std::uint64_t memTotalKilobytes = 0;
  platform::HostResult memoryResult = platform::hostSuccess;
  std::uint64_t inactiveKilobytes = 0;
  platform::HostResult inactiveResult = platform::hostSuccess;
  // MemAvailable, given with the inactive memory; nothing as on an old kernel.
  std::optional<std::uint64_t> availableKilobytes;
  std::string errorString = "fake error";
  int loadCalls = 0;

  std::optional<std::uint32_t> cpuCount() override { return cpus; }
  platform::HostResult cpuTicks(std::vector<std::uint64_t>& ticks) override {
    ++loadCalls;
    if (loadResult != platform::hostSuccess) return loadResult;
    if (!loadSamples.empty()) {
      const auto& sample = loadSamples.front();
      ticks.assign(sample.size() / 4 * platform::cpuFieldCount, 0);
      for (std::size_t cpu = 0; cpu < sample.size() / 4; ++cpu) {
        std::uint64_t* fields = ticks.data() + cpu * platform::cpuFieldCount;
        fields[platform::CpuFieldUser] = sample[cpu * 4];
        fields[platform::CpuFieldSystem] = sample[cpu * 4 + 1];
        fields[platform::CpuFieldIdle] = sample[cpu * 4 + 2];
        fields[platform::CpuFieldNice] = sample[cpu * 4 + 3];
      }
      if (loadSamples.size() > 1) loadSamples.pop_front();
    }
    return platform::hostSuccess;
  }
  platform::HostResult memTotal(std::uint64_t& kilobytes) override {
    if (memoryResult == platform::hostSuccess) kilobytes = memTotalKilobytes;
    return memoryResult;
  }
  platform::HostResult memInactive(std::uint64_t& kilobytes, std::optional<std::uint64_t>& available) override {
    if (inactiveResult != platform::hostSuccess) return inactiveResult;
    kilobytes = inactiveKilobytes;
    available = availableKilobytes;
    return inactiveResult;
  }
  const char* errorText(platform::HostResult) override { return errorString.c_str(); }
};

}  // namespace velmora::fakes
