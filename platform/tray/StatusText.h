#pragma once

#include <string>

#include "platform/tray/StatusFigures.h"
#include "platform/view/View.h"

namespace velmora::tray {

// One widget as text: its title and figure, joined by a space ("CPU 12%").
std::string figureText(const StatusFigure& figure);

// The figures a view shows, as one line of text for hosts that show a label
// or a tool tip: each shown widget's text, joined by " · "
// ("CPU 12% · MEM 64% · DISK 40%"). Hidden views add nothing.
std::string statusText(const platform::View& view);

// The widest text `statusText` can become with the same labels: every number
// at three digits, so a host can reserve the room once.
std::string statusTextGuide(const std::string& text);

}  // namespace velmora::tray
