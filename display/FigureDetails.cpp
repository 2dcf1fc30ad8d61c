#include "display/FigureDetails.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace velmora {

namespace {

constexpr const char* separator = " \u00b7 ";

// Byte counts a double holds exactly; beyond them "%.1f" sees the count rounded.
constexpr std::uint64_t exactBytes = std::uint64_t{1} << 53;
constexpr unsigned gibibyteShift = 30;

// The bytes in GiB to one decimal ("6.5 GiB"), as "%.1f" writes them: rounded to
// the nearest tenth, ties to even. The memory detail is told every second, and
// the C library's float formatting was the costliest code of that second, so
// the tenths are counted in integers; only counts a double cannot hold use printf.
std::string gibibytes(std::uint64_t bytes) {
  char text[32];
  if (bytes >= exactBytes) {
    std::snprintf(text, sizeof text, "%.1f GiB",
                  static_cast<double>(bytes) / static_cast<double>(std::uint64_t{1} << gibibyteShift));
    return text;
  }
  constexpr std::uint64_t part = (std::uint64_t{1} << gibibyteShift) - 1;
  // Ten times the part of a GiB: below 2^34, so the tenth and what is left of it are exact.
  const std::uint64_t tenParts = (bytes & part) * 10;
  std::uint64_t tenths = (bytes >> gibibyteShift) * 10 + (tenParts >> gibibyteShift);
  const std::uint64_t rest = tenParts & part, half = std::uint64_t{1} << (gibibyteShift - 1);
  if (rest > half || (rest == half && tenths % 2 != 0)) ++tenths;
  char* const end = std::to_chars(text, text + sizeof text, tenths / 10).ptr;
  *end = '.';
  *(end + 1) = static_cast<char>('0' + tenths % 10);
  return std::string(text, end + 2) + " GiB";
}

}  // namespace

std::string cpuDetail(const std::string& text, const MachineReadings& readings) {
  std::string line = "CPU " + text;
  if (const auto count = readings.cpuCount) line += " of " + std::to_string(*count) + (*count == 1 ? " CPU" : " CPUs");
  return line;
}

std::string memoryDetail(const std::string& text, const MachineReadings& readings) {
  // The figure counts all but the inactive file pages as used, free memory too;
  // what programs can still get (`free`'s available) is told apart in other words.
  std::string line = "Memory " + text + " used, counting free pages, not idle file cache";
  const auto& available = readings.memoryAvailable;
  const auto& total = readings.memoryTotal;
  if (available && total && *available <= *total)
    line += separator + gibibytes(*available) + " of " + gibibytes(*total) + " left for programs";
  return line;
}

std::string diskDetail(const std::string& text, const MachineReadings& readings) {
  std::string line = "Disk " + text + " of home used";
  const auto& size = readings.diskSize;
  const auto& free = readings.diskFree;
  if (size && free && *free >= 0 && *size >= *free)
    line += separator + gibibytes(static_cast<std::uint64_t>(*size - *free)) + " of " +
            gibibytes(static_cast<std::uint64_t>(*size)) + ", counting reserved blocks";
  return line;
}

std::string spokenFigure(const std::string& what, const std::string& text) {
  const std::string number = text.empty() ? text : text.substr(0, text.size() - 1);
  const bool percentage = !number.empty() && text.back() == '%' &&
                          std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  return what + (percentage ? " " + number + " percent" : " unknown");
}

}  // namespace velmora
