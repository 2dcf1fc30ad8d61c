#include "platform/tray/ToolTipText.h"

#include <cstdio>

#include "platform/tray/StatusText.h"

namespace velmora::tray {

namespace {

constexpr const char* name = "Velmora";
constexpr const char* separator = " \u00b7 ";

std::string gibibytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
  return text;
}

std::string cpuLine(const StatusFigure& figure, const MachineFacts& facts) {
  std::string line = "CPU " + figure.value;
  if (facts.cpuCount) line += " of " + std::to_string(*facts.cpuCount) + (*facts.cpuCount == 1 ? " CPU" : " CPUs");
  return line;
}

std::string memoryLine(const StatusFigure& figure, const MachineFacts& facts) {
  // Velmora counts all but the inactive pages as used, free memory too; `free`
  // counts what the kernel could hand out, which reads much lower.
  std::string line = "Memory " + figure.value + " used, all but inactive pages";
  // More available than there is cannot be; such a reading claims nothing.
  if (facts.memoryAvailable && facts.memoryTotal && *facts.memoryAvailable <= *facts.memoryTotal)
    line += separator + gibibytes(static_cast<double>(*facts.memoryAvailable)) + " of " +
            gibibytes(static_cast<double>(*facts.memoryTotal)) + " available";
  return line;
}

std::string diskLine(const StatusFigure& figure, const MachineFacts& facts) {
  std::string line = "Disk " + figure.value + " of home used";
  if (facts.diskSize && facts.diskFree && *facts.diskSize >= *facts.diskFree)
    line += separator + gibibytes(static_cast<double>(*facts.diskSize - *facts.diskFree)) + " of " +
            gibibytes(static_cast<double>(*facts.diskSize)) + ", blocks reserved for root count as used";
  return line;
}

std::string detailLine(const StatusFigure& figure, const MachineFacts& facts) {
  if (figure.title == "CPU") return cpuLine(figure, facts);
  if (figure.title == "MEM") return memoryLine(figure, facts);
  if (figure.title == "DISK") return diskLine(figure, facts);
  return figureText(figure);
}

}  // namespace

ToolTipText toolTipText(const std::vector<StatusFigure>& figures, const MachineFacts& facts) {
  ToolTipText text{name, {}};
  bool first = true;
  for (const StatusFigure& figure : figures) {
    const std::string shown = figureText(figure);
    if (figure.shown && !shown.empty()) {
      text.title += first ? ": " : separator;
      text.title += shown;
      first = false;
    }
    std::string line = detailLine(figure, facts);
    if (line.empty()) continue;
    if (!figure.shown) line += " (hidden)";
    if (!text.body.empty()) text.body += '\n';
    text.body += line;
  }
  return text;
}

}  // namespace velmora::tray
