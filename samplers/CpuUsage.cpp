#include "samplers/CpuUsage.h"

#include "samplers/CpuTicks.h"
#include "samplers/RepeatedReads.h"

namespace velmora {

std::shared_ptr<CpuUsage> CpuUsage::create(const SamplerServices& services) {
  std::shared_ptr<CpuUsage> sampler(new CpuUsage(services));
  sampler->updateTimer = &readNowAndEvery(sampler, services.runLoop, interval);
  return sampler;
}

CpuUsage::CpuUsage(const SamplerServices& services)
    : store_(services.store), host_(services.host), console_(services.console), readings_(services.readings) {
  // Without a count from the kernel only the first CPU is measured.
  readings_.cpuCount = host_.cpuCount();
  numCPUs = readings_.cpuCount.value_or(1);
}

void CpuUsage::read() {
  if (host_.cpuTicks(cpuInfo) != platform::hostSuccess) {
    console_.writeLine("Error KERN_SUCCESS!");
    return;
  }
  foldCpuStates(cpuInfo);
  {
    const std::lock_guard lock(CPUUsageLock);
    const CpuTickSums sums = sumCpuTicks(cpuInfo, prevCpuInfo, hasPrevCpuInfo, numCPUs);
    store_.cpuUsage.setValue(busyShare(sums));
  }
  // Release the previous sample: its buffer is where the next one is taken.
  std::swap(prevCpuInfo, cpuInfo);
  cpuInfo.clear();
  hasPrevCpuInfo = true;
}

}  // namespace velmora
