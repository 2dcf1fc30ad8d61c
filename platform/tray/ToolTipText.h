#pragma once

#include <string>
#include <vector>

#include "platform/tray/MachineDetails.h"
#include "platform/tray/StatusFigures.h"

namespace velmora::tray {

// The item's tool tip, plain text. The title carries the shown figures after the
// name, for hosts that show only the title; the body has a line for every
// widget, hidden ones too, with what each figure is made of.
struct ToolTipText {
  std::string title;
  std::string body;
  bool operator==(const ToolTipText&) const = default;
};

ToolTipText toolTipText(const std::vector<StatusFigure>& figures, const MachineFacts& facts);

}  // namespace velmora::tray
