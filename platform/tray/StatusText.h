#pragma once

#include <string>
#include <vector>

#include "platform/view/StatusFigure.h"

namespace velmora::tray {

// One figure as text: its title and text, joined by a space ("CPU 12%").
std::string figureText(const platform::StatusFigure& figure);

// The shown figures as one line of text for hosts that show a label or a tool
// tip, joined by " · " ("CPU 12% · MEM 64% · DISK 40%"). Hidden figures add
// nothing.
std::string statusText(const std::vector<platform::StatusFigure>& figures);

// The widest text `statusText` can become with the same labels: every number
// at three digits, so a host can reserve the room once.
std::string statusTextGuide(const std::string& text);

}  // namespace velmora::tray
