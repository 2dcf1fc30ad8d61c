#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

// The counters behind the figures, as the samplers last read them, for telling
// what a figure is made of; a reading that failed stays empty. They are kept as
// read: whoever tells them judges whether they can be real.
struct MachineReadings {
  std::optional<std::uint32_t> cpuCount;
  std::optional<std::uint64_t> memoryTotal;      // bytes
  std::optional<std::uint64_t> memoryAvailable;  // bytes the kernel could hand out without swapping
  std::optional<std::int64_t> diskSize;          // bytes of the home volume
  std::optional<std::int64_t> diskFree;          // bytes the user may still write there
};

}  // namespace velmora
