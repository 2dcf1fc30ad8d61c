#include "samplers/StartSamplers.h"

#include "samplers/CpuUsage.h"
#include "samplers/DiskUsage.h"
#include "samplers/MemoryUsage.h"

namespace velmora {

void startSamplers(const SamplerServices& services) {
  CpuUsage::create(services);
  MemoryUsage::create(services);
  DiskUsage::create(services);
}

}  // namespace velmora
