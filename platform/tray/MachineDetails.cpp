#include "platform/tray/MachineDetails.h"

#include <limits>

namespace velmora::tray {

namespace {

// A meminfo size in bytes; nothing when they would not fit 64 bits.
std::optional<std::uint64_t> bytes(std::uint64_t kilobytes) {
  if (kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
  return kilobytes * 1024;
}

}  // namespace

MachineFacts MachineDetails::read() {
  MachineFacts facts;
  facts.cpuCount = counters_.cpuCount();
  std::uint64_t kilobytes = 0;
  if (counters_.memTotal(kilobytes) == platform::hostSuccess) facts.memoryTotal = bytes(kilobytes);
  if (counters_.memAvailable(kilobytes) == platform::hostSuccess) facts.memoryAvailable = bytes(kilobytes);
  if (const auto volume = fileSystem_.lastAttributes()) {
    facts.diskSize = volume->size;
    facts.diskFree = volume->freeSize;
  }
  return facts;
}

}  // namespace velmora::tray
