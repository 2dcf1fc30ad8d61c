#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::platform {

// The time counters of a cpuN line of /proc/stat, in the kernel's order, in clock
// ticks (USER_HZ). CPU after CPU: counter f of CPU i lies at index 8 * i + f.
enum CpuField : unsigned {
  CpuFieldUser,
  CpuFieldNice,
  CpuFieldSystem,
  CpuFieldIdle,
  CpuFieldIoWait,
  CpuFieldIrq,
  CpuFieldSoftIrq,
  CpuFieldSteal
};
inline constexpr unsigned cpuFieldCount = 8;

// Result code of a host call: 0 is success, anything else an errno value.
using HostResult = int;
inline constexpr HostResult hostSuccess = 0;

// The host's processor and memory counters.
class HostCounters {
 public:
  virtual ~HostCounters() = default;
  // Number of CPUs of the machine, or nothing when the kernel does not say.
  virtual std::optional<std::uint32_t> cpuCount() = 0;
  // Fills `ticks` with the cumulative counters of every CPU (resized to
  // 8 x CPUs; capacity is reused, so a steady sample allocates nothing).
  // A CPU that is offline reads as zeros, and so do the counters an older
  // kernel does not list yet.
  virtual HostResult cpuTicks(std::vector<std::uint64_t>& ticks) = 0;
  // MemTotal of /proc/meminfo, in kB; EOVERFLOW when its bytes do not fit 64 bits.
  virtual HostResult memTotal(std::uint64_t& kilobytes) = 0;
  // The inactive file-backed pages, which the kernel can drop to make room
  // (Inactive(file) of /proc/meminfo), in kB; ENODATA when the kernel does not
  // list them. From the same reading MemAvailable, the kernel's estimate of what
  // it could hand out without swapping (what `free` calls available): nothing
  // when the kernel does not list it.
  virtual HostResult memInactive(std::uint64_t& kilobytes, std::optional<std::uint64_t>& availableKilobytes) = 0;
  // The platform's text for a failed call's result code (strerror).
  virtual const char* errorText(HostResult code) = 0;
};

}  // namespace velmora::platform
