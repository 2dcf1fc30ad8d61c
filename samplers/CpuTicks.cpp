#include "samplers/CpuTicks.h"

#include <algorithm>
#include <limits>

#include "platform/services/HostCounters.h"

namespace velmora {

namespace {

using platform::CpuStateIdle;
using platform::CpuStateNice;
using platform::CpuStateSystem;
using platform::CpuStateUser;
using platform::cpuStateCount;

std::uint64_t elapsed(std::uint64_t now, std::uint64_t before) { return now > before ? now - before : 0; }

bool offline(std::span<const std::uint64_t> cpu) {
  return std::all_of(cpu.begin(), cpu.end(), [](std::uint64_t counter) { return counter == 0; });
}

}  // namespace

CpuTickSums sumCpuTicks(std::span<const std::uint64_t> current, std::span<const std::uint64_t> previous,
                        bool hasPrevious, std::uint32_t cpuCount) {
  std::size_t cpus = std::min<std::size_t>(cpuCount, current.size() / cpuStateCount);
  if (hasPrevious) cpus = std::min(cpus, previous.size() / cpuStateCount);
  CpuTickSums sums;
  for (std::size_t i = 0; i < cpus; ++i) {
    const auto now = current.subspan(i * cpuStateCount, cpuStateCount);
    std::uint64_t user = now[CpuStateUser], system = now[CpuStateSystem], idle = now[CpuStateIdle],
                  nice = now[CpuStateNice];
    if (hasPrevious) {
      const auto before = previous.subspan(i * cpuStateCount, cpuStateCount);
      if (offline(before)) continue;
      user = elapsed(user, before[CpuStateUser]);
      system = elapsed(system, before[CpuStateSystem]);
      idle = elapsed(idle, before[CpuStateIdle]);
      nice = elapsed(nice, before[CpuStateNice]);
    }
    // Sums beyond 64 bits cannot come from real counters: no tick counts then.
    std::uint64_t inUse = 0, total = 0;
    if (__builtin_add_overflow(user, system, &inUse) || __builtin_add_overflow(inUse, nice, &inUse) ||
        __builtin_add_overflow(inUse, idle, &total) || __builtin_add_overflow(sums.inUse, inUse, &sums.inUse) ||
        __builtin_add_overflow(sums.total, total, &sums.total))
      return {};
  }
  return sums;
}

float busyShare(const CpuTickSums& sums) {
  if (sums.total == 0) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(sums.inUse) / static_cast<float>(sums.total);
}

}  // namespace velmora
