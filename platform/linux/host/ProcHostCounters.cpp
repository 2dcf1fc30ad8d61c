#include "platform/linux/host/ProcHostCounters.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace velmora::linux_platform {

namespace {

using platform::CpuStateIdle;
using platform::CpuStateNice;
using platform::CpuStateSystem;
using platform::CpuStateUser;
using platform::cpuStateCount;

constexpr std::size_t pageSize = 4096;

// Splits text into lines without copying.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    const auto end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    return true;
  }

 private:
  std::string_view rest_;
};

// Reads the next blank-separated unsigned number from `text` and advances past it.
bool nextNumber(std::string_view& text, std::uint64_t& value) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc{}) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A `cpuN` line: N and the counters user nice system idle iowait irq softirq steal.
// Older kernels end the line early; missing trailing counters are 0.
struct CpuLine {
  std::uint64_t index = 0;
  std::array<std::uint64_t, 8> fields{};
};

enum Field { User, Nice, System, Idle, IoWait, Irq, SoftIrq, Steal };
constexpr std::size_t requiredFields = 4;

bool isCpuLine(std::string_view line) { return line.size() > 3 && line.starts_with("cpu") && isDigit(line[3]); }

bool parseCpuLine(std::string_view line, CpuLine& cpu) {
  line.remove_prefix(3);
  if (!nextNumber(line, cpu.index)) return false;
  std::size_t count = 0;
  while (count < cpu.fields.size() && nextNumber(line, cpu.fields[count])) ++count;
  std::fill(cpu.fields.begin() + static_cast<std::ptrdiff_t>(count), cpu.fields.end(), 0);
  return count >= requiredFields;
}

// The highest CPU index in a stat text plus one, or 0 when it lists no CPU.
std::uint32_t cpusListed(std::string_view text) {
  std::uint64_t count = 0;
  Lines lines(text);
  CpuLine cpu;
  for (std::string_view line; lines.next(line);)
    if (isCpuLine(line) && parseCpuLine(line, cpu)) count = std::max(count, cpu.index + 1);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

ProcHostCounters::ProcHostCounters(const std::filesystem::path& procRoot)
    : stat_(procRoot / "stat"), meminfo_(procRoot / "meminfo") {
  // The kernel's count of configured CPUs, offline ones included; it must also
  // cover the highest CPU the counters list.
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  std::uint32_t count = configured > 0 ? static_cast<std::uint32_t>(configured) : 0;
  if (stat_.read() == 0) count = std::max(count, cpusListed(stat_.text()));
  if (count > 0) cpuCount_ = count;
}

platform::HostResult ProcHostCounters::processorLoad(std::vector<std::uint64_t>& ticks) {
  if (const int error = stat_.read(); error != 0) return error;
  // CPUs that are offline have no line and keep their zeros.
  ticks.assign(std::size_t{cpuCount_.value_or(0)} * cpuStateCount, 0);
  bool listed = false;
  Lines lines(stat_.text());
  CpuLine cpu;
  for (std::string_view line; lines.next(line);) {
    if (!isCpuLine(line)) {
      // The cpuN lines come as one block at the top; the rest (interrupt counts
      // among them, long on big machines) is not needed.
      if (listed) break;
      continue;
    }
    if (!parseCpuLine(line, cpu)) return ENODATA;
    listed = true;
    // A CPU beyond the count taken at start is never measured.
    if (cpu.index >= ticks.size() / cpuStateCount) continue;
    const std::size_t base = cpu.index * cpuStateCount;
    const auto& f = cpu.fields;
    ticks[base + CpuStateUser] = f[User];
    ticks[base + CpuStateSystem] = f[System] + f[Irq] + f[SoftIrq] + f[Steal];
    ticks[base + CpuStateIdle] = f[Idle] + f[IoWait];
    ticks[base + CpuStateNice] = f[Nice];
  }
  return listed ? platform::hostSuccess : ENODATA;
}

platform::HostResult ProcHostCounters::meminfoField(std::string_view name, std::uint64_t& kilobytes) {
  if (const int error = meminfo_.read(); error != 0) return error;
  Lines lines(meminfo_.text());
  for (std::string_view line; lines.next(line);) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || line.substr(0, colon) != name) continue;
    std::string_view value = line.substr(colon + 1);
    return nextNumber(value, kilobytes) ? platform::hostSuccess : ENODATA;
  }
  return ENODATA;
}

platform::HostResult ProcHostCounters::physicalMemory(std::uint64_t& bytes) {
  std::uint64_t kilobytes = 0;
  const auto result = meminfoField("MemTotal", kilobytes);
  if (result == platform::hostSuccess) bytes = kilobytes * 1024;
  return result;
}

platform::HostResult ProcHostCounters::inactivePages(std::uint32_t& pages) {
  std::uint64_t kilobytes = 0;
  const auto result = meminfoField("Inactive", kilobytes);
  if (result == platform::hostSuccess)
    pages = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kilobytes * 1024 / pageSize, std::numeric_limits<std::uint32_t>::max()));
  return result;
}

const char* ProcHostCounters::errorText(platform::HostResult code) { return std::strerror(code); }

}  // namespace velmora::linux_platform
