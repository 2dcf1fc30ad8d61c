#include "samplers/MemoryUsage.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>

namespace velmora {

namespace {

constexpr std::chrono::milliseconds interval{1000};
constexpr float pageSize = 4096.0f;

bool isAscii(const char* text) {
  return text &&
         std::all_of(text, text + std::strlen(text), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::shared_ptr<MemoryUsage> MemoryUsage::create(const SamplerServices& services) {
  std::shared_ptr<MemoryUsage> sampler(new MemoryUsage(services));
  sampler->read();
  sampler->updateTimer = &services.runLoop.scheduleRepeating(interval, [sampler] { sampler->read(); });
  return sampler;
}

MemoryUsage::MemoryUsage(const SamplerServices& services)
    : store_(services.store), host_(services.host), console_(services.console) {
  std::uint64_t bytes = 0;
  if (const auto result = host_.physicalMemory(bytes); result == platform::hostSuccess)
    totalSize = static_cast<float>(bytes);
  else
    writeError("Error with host_info(): ", result);
}

void MemoryUsage::read() {
  std::uint32_t inactive = 0;
  if (const auto result = host_.inactivePages(inactive); result != platform::hostSuccess) {
    writeError("Error with host_statistics64(): ", result);
    return;
  }
  const float inactiveBytes = static_cast<float>(inactive) * pageSize;
  // An unknown memory size gives no figure rather than an infinite one, and more
  // inactive memory than memory, which cannot be real, none rather than a negative one.
  if (totalSize == 0 || inactiveBytes > totalSize) {
    store_.memoryUsage.setValue(std::numeric_limits<float>::quiet_NaN());
    return;
  }
  store_.memoryUsage.setValue((totalSize - inactiveBytes) / totalSize);
}

void MemoryUsage::writeError(std::string_view prefix, platform::HostResult code) {
  const char* text = host_.errorText(code);
  std::string line(prefix);
  line += isAscii(text) ? text : "unknown error";
  console_.writeLine(line);
}

}  // namespace velmora
