#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// The four tick counter states the sums read, 4 counters per CPU, CPU after CPU:
// the counter of state s of CPU i lies at index 4 * i + s.
enum CpuState : unsigned { CpuStateUser = 0, CpuStateSystem = 1, CpuStateIdle = 2, CpuStateNice = 3 };
inline constexpr unsigned cpuStateCount = 4;

// Folds the host's eight counters per CPU into the four states, in place: user;
// system with irq, softirq and steal; idle with iowait; nice. A sum beyond 64
// bits, which no kernel counts to, reads as the largest counter. A partial CPU
// at the end is dropped; the buffer only shrinks, so this allocates nothing.
void foldCpuStates(std::vector<std::uint64_t>& ticks);

// Ticks over a span of time summed over all CPUs: those spent in use (user,
// system, nice) and all of them (in use plus idle).
struct CpuTickSums {
  std::uint64_t inUse = 0;
  std::uint64_t total = 0;
};

// Sums the ticks of CPUs 0 to cpuCount - 1 between two samples laid out as the host
// delivers them (four counters per CPU). With no previous sample the current one
// is counted from zero, i.e. since the system started.
//
// Real counters are not always monotonic: a counter that went backwards (resume,
// a CPU unplugged and back) adds nothing rather than a huge wrapped difference, and
// a CPU that was offline in the previous sample (all four counters zero) adds
// nothing this time instead of its whole history. CPUs beyond the end of either
// sample are not read. Counters whose sums do not fit 64 bits cannot be real: the
// sums are then zero, as when no tick elapsed.
CpuTickSums sumCpuTicks(std::span<const std::uint64_t> current, std::span<const std::uint64_t> previous,
                        bool hasPrevious, std::uint32_t cpuCount);

// The in-use share of the summed ticks; not a number when no tick elapsed.
float busyShare(const CpuTickSums& sums);

}  // namespace velmora
