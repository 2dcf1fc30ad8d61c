#include "samplers/CpuTicks.h"

#include <algorithm>
#include <limits>

#include "platform/services/HostCounters.h"

namespace velmora {

namespace {

using platform::CpuFieldIdle;
using platform::CpuFieldIoWait;
using platform::CpuFieldIrq;
using platform::CpuFieldNice;
using platform::CpuFieldSoftIrq;
using platform::CpuFieldSteal;
using platform::CpuFieldSystem;
using platform::CpuFieldUser;
using platform::cpuFieldCount;

// a + b + ..., or the largest counter when the sum does not fit.
template <class... Counters>
std::uint64_t saturatingSum(std::uint64_t first, Counters... rest) {
  std::uint64_t sum = first;
  for (const std::uint64_t counter : {rest...})
    if (__builtin_add_overflow(sum, counter, &sum)) return std::numeric_limits<std::uint64_t>::max();
  return sum;
}

std::uint64_t elapsed(std::uint64_t now, std::uint64_t before) { return now > before ? now - before : 0; }

bool offline(std::span<const std::uint64_t> cpu) {
  return std::all_of(cpu.begin(), cpu.end(), [](std::uint64_t counter) { return counter == 0; });
}

}  // namespace

void foldCpuStates(std::vector<std::uint64_t>& ticks) {
  const std::size_t cpus = ticks.size() / cpuFieldCount;
  // CPU i's states land at 4i, before its own fields at 8i and those of every
  // later CPU, so each CPU is read before anything is written over it.
  for (std::size_t i = 0; i < cpus; ++i) {
    const std::uint64_t* f = ticks.data() + i * cpuFieldCount;
    const std::uint64_t user = f[CpuFieldUser], nice = f[CpuFieldNice];
    const std::uint64_t system = saturatingSum(f[CpuFieldSystem], f[CpuFieldIrq], f[CpuFieldSoftIrq], f[CpuFieldSteal]);
    const std::uint64_t idle = saturatingSum(f[CpuFieldIdle], f[CpuFieldIoWait]);
    std::uint64_t* state = ticks.data() + i * cpuStateCount;
    state[CpuStateUser] = user;
    state[CpuStateSystem] = system;
    state[CpuStateIdle] = idle;
    state[CpuStateNice] = nice;
  }
  ticks.resize(cpus * cpuStateCount);
}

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
