#include "samplers/MemoryUsage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "samplers/RepeatedReads.h"

namespace velmora {

namespace {

constexpr std::uint64_t pageSize = 4096;

bool isAscii(const char* text) {
  return text &&
         std::all_of(text, text + std::strlen(text), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::shared_ptr<MemoryUsage> MemoryUsage::create(const SamplerServices& services) {
  std::shared_ptr<MemoryUsage> sampler(new MemoryUsage(services));
  sampler->updateTimer = &readNowAndEvery(sampler, services.runLoop, interval);
  return sampler;
}

MemoryUsage::MemoryUsage(const SamplerServices& services)
    : store_(services.store), host_(services.host), console_(services.console), readings_(services.readings) {
  std::uint64_t kilobytes = 0;
  // Scaling by a power of two after the rounding gives the float of the byte count.
  if (const auto result = host_.memTotal(kilobytes); result == platform::hostSuccess) {
    totalSize = static_cast<float>(kilobytes) * 1024.0f;
    readings_.memoryTotal = kilobytes * 1024;
  } else
    writeError("Error with host_info(): ", result);
}

void MemoryUsage::read() {
  std::uint64_t kilobytes = 0;
  std::optional<std::uint64_t> available;
  if (const auto result = host_.memInactive(kilobytes, available); result != platform::hostSuccess) {
    writeError("Error with host_statistics64(): ", result);
    return;
  }
  // Kilobytes the kernel counts to cannot overflow bytes unless they cannot be real.
  readings_.memoryAvailable.reset();
  if (available && *available <= std::numeric_limits<std::uint64_t>::max() / 1024)
    readings_.memoryAvailable = *available * 1024;
  // Counted in whole pages, as many as a 32-bit page count holds.
  const auto pages = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(kilobytes / (pageSize / 1024), std::numeric_limits<std::uint32_t>::max()));
  const float inactiveBytes = static_cast<float>(pages) * static_cast<float>(pageSize);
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
