#include "platform/linux/host/ProcHostCounters.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/linux/files/TextLines.h"

namespace velmora::linux_platform {

namespace {

using platform::cpuFieldCount;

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

// A `cpuN` line: N and the counters user nice system idle iowait irq softirq steal
// (guest time, which follows, is already inside user and nice). Older kernels end
// the line early; missing trailing counters are 0.
struct CpuLine {
  std::uint64_t index = 0;
  std::array<std::uint64_t, cpuFieldCount> fields{};
};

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

// Far above any kernel's CPU limit (8192 today); a forged count beyond it is not
// believed.
constexpr std::uint64_t mostCpus = 65536;

// The number of CPUs a kernel CPU list ("0-14", "0,2-5") covers: its highest
// index plus one. Nothing when the text is not such a list or names too many.
std::optional<std::uint32_t> cpusInList(std::string_view list) {
  while (!list.empty() && (list.back() == '\n' || list.back() == ' ')) list.remove_suffix(1);
  if (list.empty()) return std::nullopt;
  std::uint64_t highest = 0;
  const char* at = list.data();
  const char* const end = list.data() + list.size();
  for (;;) {
    std::uint64_t index = 0;
    const auto [next, error] = std::from_chars(at, end, index);
    if (error != std::errc{} || index >= mostCpus) return std::nullopt;
    highest = std::max(highest, index);
    at = next;
    if (at == end) return static_cast<std::uint32_t>(highest + 1);
    if (*at != ',' && *at != '-') return std::nullopt;
    ++at;
  }
}

std::optional<std::uint32_t> possibleCpuCount(const std::filesystem::path& possibleCpus) {
  ProcFile list(possibleCpus);
  if (list.read() == 0)
    if (const auto count = cpusInList(list.text())) return count;
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  if (configured <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(configured), mostCpus));
}

}  // namespace

ProcHostCounters::ProcHostCounters(const std::filesystem::path& procRoot, const std::filesystem::path& possibleCpus)
    : stat_(procRoot / "stat"), meminfo_(procRoot / "meminfo"), cpuCount_(possibleCpuCount(possibleCpus)) {}

platform::HostResult ProcHostCounters::cpuTicks(std::vector<std::uint64_t>& ticks) {
  if (const int r = stat_.read(); r < 0) return -r;
  // CPUs that are offline have no line and keep their zeros.
  ticks.assign(std::size_t{cpuCount_.value_or(0)} * cpuFieldCount, 0);
  bool listed = false;
  CpuLine cpu;
  for (const std::string_view line : TextLines(stat_.text())) {
    if (!isCpuLine(line)) {
      // The cpuN lines come as one block at the top; the rest (interrupt counts
      // among them, long on big machines) is not needed.
      if (listed) break;
      continue;
    }
    if (!parseCpuLine(line, cpu)) return ENODATA;
    listed = true;
    // A CPU beyond the count taken at start is never measured.
    if (cpu.index >= ticks.size() / cpuFieldCount) continue;
    std::copy(cpu.fields.begin(), cpu.fields.end(),
              ticks.begin() + static_cast<std::ptrdiff_t>(cpu.index * cpuFieldCount));
  }
  return listed ? platform::hostSuccess : ENODATA;
}

platform::HostResult ProcHostCounters::meminfoField(std::string_view name, std::uint64_t& kilobytes) {
  if (const int r = meminfo_.read(); r < 0) return -r;
  return readField(name, kilobytes);
}

platform::HostResult ProcHostCounters::readField(std::string_view name, std::uint64_t& kilobytes) const {
  for (const std::string_view line : TextLines(meminfo_.text())) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || line.substr(0, colon) != name) continue;
    std::string_view value = line.substr(colon + 1);
    return nextNumber(value, kilobytes) ? platform::hostSuccess : ENODATA;
  }
  return ENODATA;
}

platform::HostResult ProcHostCounters::memTotal(std::uint64_t& kilobytes) {
  std::uint64_t total = 0;
  const auto result = meminfoField("MemTotal", total);
  if (result != platform::hostSuccess) return result;
  if (total > std::numeric_limits<std::uint64_t>::max() / 1024) return EOVERFLOW;
  kilobytes = total;
  return platform::hostSuccess;
}

platform::HostResult ProcHostCounters::memInactive(std::uint64_t& kilobytes,
                                                   std::optional<std::uint64_t>& availableKilobytes) {
  // Only the file pages: a program's fresh memory starts on the inactive
  // anonymous list, which `Inactive` counts too, so that figure grows as
  // programs take memory. Kernels before 2.6.28 list no Inactive(file); the
  // whole Inactive is no stand-in for it, so they give no reading.
  if (const auto result = meminfoField("Inactive(file)", kilobytes); result != platform::hostSuccess) return result;
  // Kernels before 3.14 have no MemAvailable line.
  std::uint64_t available = 0;
  if (readField("MemAvailable", available) == platform::hostSuccess)
    availableKilobytes = available;
  else
    availableKilobytes.reset();
  return platform::hostSuccess;
}

const char* ProcHostCounters::errorText(platform::HostResult code) { return std::strerror(code); }

}  // namespace velmora::linux_platform
