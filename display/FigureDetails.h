#pragma once

#include <string>

#include "samplers/MachineReadings.h"

namespace velmora {

// What each figure is made of, in a line for a tool tip: the figure's text (as
// the value label shows it) and the counters behind it. A reading that is
// missing, or that cannot be real (more memory available than there is, more
// free space than the volume holds), claims nothing.
std::string cpuDetail(const std::string& text, const MachineReadings& readings);
std::string memoryDetail(const std::string& text, const MachineReadings& readings);
std::string diskDetail(const std::string& text, const MachineReadings& readings);

// A figure in words for a screen reader: what it measures and its text read
// out ("processor 53 percent"); "unknown" for a text that is no percentage
// (there is no reading yet, or the last one failed).
std::string spokenFigure(const std::string& what, const std::string& text);

}  // namespace velmora
