#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"

namespace velmora::tray {

// What the tool tip tells beside each figure; a reading that failed stays empty.
struct MachineFacts {
  std::optional<std::uint32_t> cpuCount;
  std::optional<std::uint64_t> memoryTotal;      // bytes, MemTotal
  std::optional<std::uint64_t> memoryAvailable;  // bytes, MemAvailable
  std::optional<std::int64_t> diskSize;          // bytes of the home volume
  std::optional<std::int64_t> diskFree;          // bytes the user may still write there
};

// Reads those facts from the kernel with the readers the samplers use: the
// same CPU count, the same meminfo file, the same statvfs of the home volume.
class MachineDetails {
 public:
  explicit MachineDetails(const std::filesystem::path& procRoot = "/proc") : counters_(procRoot) {}

  MachineFacts read();

 private:
  linux_platform::ProcHostCounters counters_;
  linux_platform::StatvfsFileSystem fileSystem_;
};

}  // namespace velmora::tray
