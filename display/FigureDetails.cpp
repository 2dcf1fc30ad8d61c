#include "display/FigureDetails.h"

#include <algorithm>
#include <cstdio>

namespace velmora {

namespace {

constexpr const char* separator = " \u00b7 ";

std::string gibibytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
  return text;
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
    line += separator + gibibytes(static_cast<double>(*available)) + " of " + gibibytes(static_cast<double>(*total)) +
            " left for programs";
  return line;
}

std::string diskDetail(const std::string& text, const MachineReadings& readings) {
  std::string line = "Disk " + text + " of home used";
  const auto& size = readings.diskSize;
  const auto& free = readings.diskFree;
  if (size && free && *free >= 0 && *size >= *free)
    line += separator + gibibytes(static_cast<double>(*size - *free)) + " of " + gibibytes(static_cast<double>(*size)) +
            ", counting reserved blocks";
  return line;
}

std::string spokenFigure(const std::string& what, const std::string& text) {
  const std::string number = text.empty() ? text : text.substr(0, text.size() - 1);
  const bool percentage = !number.empty() && text.back() == '%' &&
                          std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  return what + (percentage ? " " + number + " percent" : " unknown");
}

}  // namespace velmora
