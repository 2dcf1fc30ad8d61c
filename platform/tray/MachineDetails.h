#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/services/FileSystem.h"

namespace velmora::tray {

// What the tool tip tells beside each figure; a reading that failed stays empty.
struct MachineFacts {
  std::optional<std::uint32_t> cpuCount;
  std::optional<std::uint64_t> memoryTotal;      // bytes, MemTotal
  std::optional<std::uint64_t> memoryAvailable;  // bytes, MemAvailable
  std::optional<std::int64_t> diskSize;          // bytes of the home volume
  std::optional<std::int64_t> diskFree;          // bytes the user may still write there
};

// Reads those facts with the readers the samplers use: the same CPU count and
// meminfo file from the kernel, and the disk figure's own last reading of the
// home volume, which is never read again here (a network volume may take
// seconds to answer).
class MachineDetails {
 public:
  explicit MachineDetails(const platform::FileSystem& fileSystem, const std::filesystem::path& procRoot = "/proc")
      : counters_(procRoot), fileSystem_(fileSystem) {}

  MachineFacts read();

 private:
  linux_platform::ProcHostCounters counters_;
  const platform::FileSystem& fileSystem_;
};

}  // namespace velmora::tray
