#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::platform {

// Per-CPU tick counter states, 4 counters per CPU, CPU after CPU: the counter of
// state s of CPU i lies at index 4 * i + s. The ticks are the kernel's clock ticks
// (USER_HZ) of the cpuN lines of /proc/stat, grouped: user; system with irq,
// softirq and steal; idle with iowait; nice.
enum CpuState : unsigned { CpuStateUser = 0, CpuStateSystem = 1, CpuStateIdle = 2, CpuStateNice = 3 };
inline constexpr unsigned cpuStateCount = 4;

// Result code of a host call: 0 is success, anything else an errno value.
using HostResult = int;
inline constexpr HostResult hostSuccess = 0;

// The host's processor and memory counters.
class HostCounters {
 public:
  virtual ~HostCounters() = default;
  // Number of CPUs of the machine, or nothing when the kernel does not say.
  virtual std::optional<std::uint32_t> cpuCount() = 0;
  // Fills `ticks` with the cumulative tick counters of every CPU (resized to
  // 4 x CPUs; capacity is reused, so a steady sample allocates nothing).
  // A CPU that is offline reads as four zero counters.
  virtual HostResult cpuTicks(std::vector<std::uint64_t>& ticks) = 0;
  // Physical memory in bytes: MemTotal of /proc/meminfo.
  virtual HostResult physicalMemory(std::uint64_t& bytes) = 0;
  // Number of inactive 4096-byte pages: Inactive of /proc/meminfo in whole pages.
  virtual HostResult inactivePages(std::uint32_t& pages) = 0;
  // The platform's text for a failed call's result code (strerror).
  virtual const char* errorText(HostResult code) = 0;
};

}  // namespace velmora::platform
