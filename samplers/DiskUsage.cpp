#include "samplers/DiskUsage.h"

#include <cstdint>
#include <limits>

#include "samplers/RepeatedReads.h"

namespace velmora {

std::shared_ptr<DiskUsage> DiskUsage::create(const SamplerServices& services) {
  std::shared_ptr<DiskUsage> sampler(new DiskUsage(services));
  sampler->updateTimer = &readNowAndEvery(sampler, services.runLoop, interval);
  return sampler;
}

DiskUsage::DiskUsage(const SamplerServices& services)
    : store_(services.store), fileSystem_(services.fileSystem), readings_(services.readings) {}

void DiskUsage::read() {
  // Total and free size come from the same query, so they agree with each other.
  const auto volume = fileSystem_.attributesOfFileSystem(fileSystem_.homeDirectory());
  readings_.diskSize = volume ? std::optional(volume->size) : std::nullopt;
  readings_.diskFree = volume ? std::optional(volume->freeSize) : std::nullopt;
  // An unreadable volume size gives no figure rather than an infinite one, and
  // more free space than the volume holds, which cannot be real, none rather
  // than a negative one.
  if (!volume || volume->size <= 0 || volume->freeSize < 0 || volume->freeSize > volume->size) {
    store_.diskUsage.setValue(std::numeric_limits<float>::quiet_NaN());
    return;
  }
  const std::int64_t used = volume->size - volume->freeSize;
  store_.diskUsage.setValue(static_cast<float>(used) / static_cast<float>(volume->size));
}

}  // namespace velmora
