#pragma once

#include <string>
#include <vector>

#include "platform/view/StatusFigure.h"

namespace velmora::tray {

// The item's tool tip, plain text. The title carries the shown figures after the
// name, for hosts that show only the title; the body has a line for every
// figure, hidden ones too, with what each is made of.
struct ToolTipText {
  std::string title;
  std::string body;
  bool operator==(const ToolTipText&) const = default;
};

ToolTipText toolTipText(const std::vector<platform::StatusFigure>& figures);

}  // namespace velmora::tray
