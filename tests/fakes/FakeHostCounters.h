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
  // Each cpuTicks() takes the next sample; the last one repeats.
  std::deque<std::vector<std::uint64_t>> loadSamples;
  platform::HostResult loadResult = platform::hostSuccess;
  std::uint64_t memoryBytes = 0;
  platform::HostResult memoryResult = platform::hostSuccess;
  std::uint32_t inactive = 0;
  platform::HostResult inactiveResult = platform::hostSuccess;
  std::string errorString = "fake error";
  int loadCalls = 0;

  std::optional<std::uint32_t> cpuCount() override { return cpus; }
  platform::HostResult cpuTicks(std::vector<std::uint64_t>& ticks) override {
    ++loadCalls;
    if (loadResult != platform::hostSuccess) return loadResult;
    if (!loadSamples.empty()) {
      ticks.assign(loadSamples.front().begin(), loadSamples.front().end());
      if (loadSamples.size() > 1) loadSamples.pop_front();
    }
    return platform::hostSuccess;
  }
  platform::HostResult physicalMemory(std::uint64_t& bytes) override {
    if (memoryResult == platform::hostSuccess) bytes = memoryBytes;
    return memoryResult;
  }
  platform::HostResult inactivePages(std::uint32_t& pages) override {
    if (inactiveResult == platform::hostSuccess) pages = inactive;
    return inactiveResult;
  }
  const char* errorText(platform::HostResult) override { return errorString.c_str(); }
};

}  // namespace velmora::fakes
