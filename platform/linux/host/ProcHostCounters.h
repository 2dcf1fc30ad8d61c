#pragma once

#include <filesystem>
#include <optional>

#include "platform/linux/host/ProcFile.h"
#include "platform/services/HostCounters.h"

namespace velmora::linux_platform {

// The kernel's processor and memory counters from `stat` and `meminfo` under a proc
// folder ("/proc" on a running system; tests pass a folder of fixture files).
//
// Processor ticks per CPU come from the `cpuN` lines as the kernel writes them,
// memory sizes from `meminfo` in its kB.
//
// The CPUs measured are those the kernel can ever have, from the `possible` list
// (tests pass a file of their own), else from sysconf; `cpuN` lines beyond them
// are skipped, so no line can make the counters' buffer grow.
class ProcHostCounters : public platform::HostCounters {
 public:
  explicit ProcHostCounters(const std::filesystem::path& procRoot = "/proc",
                            const std::filesystem::path& possibleCpus = "/sys/devices/system/cpu/possible");

  std::optional<std::uint32_t> cpuCount() override { return cpuCount_; }
  platform::HostResult cpuTicks(std::vector<std::uint64_t>& ticks) override;
  platform::HostResult memTotal(std::uint64_t& kilobytes) override;
  platform::HostResult memInactive(std::uint64_t& kilobytes, std::optional<std::uint64_t>& availableKilobytes) override;
  const char* errorText(platform::HostResult code) override;

 private:
  platform::HostResult meminfoField(std::string_view name, std::uint64_t& kilobytes);
  // A field of the meminfo text last read, without reading again.
  platform::HostResult readField(std::string_view name, std::uint64_t& kilobytes) const;

  ProcFile stat_;
  ProcFile meminfo_;
  std::optional<std::uint32_t> cpuCount_;
};

}  // namespace velmora::linux_platform
