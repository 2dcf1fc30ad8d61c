#include "platform/tray/MachineDetails.h"

namespace velmora::tray {

MachineFacts MachineDetails::read() {
  MachineFacts facts;
  facts.cpuCount = counters_.cpuCount();
  std::uint64_t bytes = 0;
  if (counters_.physicalMemory(bytes) == platform::hostSuccess) facts.memoryTotal = bytes;
  if (counters_.availableMemory(bytes) == platform::hostSuccess) facts.memoryAvailable = bytes;
  if (const auto volume = fileSystem_.attributesOfFileSystem(fileSystem_.homeDirectory())) {
    facts.diskSize = volume->size;
    facts.diskFree = volume->freeSize;
  }
  return facts;
}

}  // namespace velmora::tray
