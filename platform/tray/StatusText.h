#pragma once

#include <string>
#include <vector>

#include "platform/view/StatusFigure.h"

namespace velmora::tray {

// What the item calls itself in its texts.
inline constexpr const char* itemName = "Velmora";

// One figure as text: its title and text, joined by a space ("CPU 12%").
std::string figureText(const platform::StatusFigure& figure);

// The shown figures as one line for hosts that draw a label beside the icon,
// joined by " · " ("CPU 12% · MEM 64% · DISK 40%"). Each figure's text is
// padded at the front with figure spaces (as wide as a digit) to its widest
// form, so the label keeps its width as the figures move. Hidden figures add
// nothing; with none shown the label is the item's name, which leaves a host
// something to show and to click.
std::string statusText(const std::vector<platform::StatusFigure>& figures);

// The widest label `statusText` makes for the same shown figures, each figure
// at its widest form, so a host can reserve the room once. It has as many
// characters as the label.
std::string statusTextGuide(const std::vector<platform::StatusFigure>& figures);

// The shown figures in words for screen readers, after the item's name
// ("Velmora: processor 53 percent, memory 78 percent"); a figure without
// words is read as it shows.
std::string spokenStatus(const std::vector<platform::StatusFigure>& figures);

}  // namespace velmora::tray
