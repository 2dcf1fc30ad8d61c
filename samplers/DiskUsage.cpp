#include "samplers/DiskUsage.h"

#include <limits>

#include "samplers/RepeatedReads.h"

namespace velmora {

std::shared_ptr<DiskUsage> DiskUsage::create(const SamplerServices& services) {
  std::shared_ptr<DiskUsage> sampler(new DiskUsage(services));
  sampler->updateTimer = &readNowAndEvery(sampler, services.runLoop, interval);
  return sampler;
}

DiskUsage::DiskUsage(const SamplerServices& services) : store_(services.store), fileSystem_(services.fileSystem) {}

void DiskUsage::read() {
  const std::int64_t total = totalDiskSpace();
  const std::int64_t free = freeDiskSpace();
  const std::int64_t used = total - free;
  // An unreadable volume size gives no figure rather than an infinite one.
  const float fraction =
      total == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(used) / static_cast<float>(total);
  store_.diskUsage.setValue(fraction);
}

std::int64_t DiskUsage::totalDiskSpace() { return fileSystemAttribute(Attribute::Size); }

std::int64_t DiskUsage::freeDiskSpace() { return fileSystemAttribute(Attribute::FreeSize); }

std::int64_t DiskUsage::fileSystemAttribute(Attribute key) {
  const auto attributes = fileSystem_.attributesOfFileSystem(fileSystem_.homeDirectory());
  if (!attributes) return 0;
  return key == Attribute::Size ? attributes->size : attributes->freeSize;
}

}  // namespace velmora
