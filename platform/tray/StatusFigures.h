#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/view/Color.h"
#include "platform/view/View.h"

namespace velmora::tray {

// One widget of a status item's content as the tray reads it: a view whose
// labels are its title (the first) and its figure (the last).
struct StatusFigure {
  std::string title;
  std::string value;
  platform::Color color = platform::Color::Label;
  // Whether the widget is on screen: neither it nor a view above it is hidden.
  bool shown = false;
  // The widget's column in the content, in points from the content's left edge.
  double x = 0;
  double width = 0;
};

// Every widget below `root`, hidden ones included, in the order they are drawn.
std::vector<StatusFigure> statusFigures(const platform::View& root);

// The whole percentage a figure's text starts with ("53%" gives 53), or nothing.
std::optional<int> leadingPercent(const std::string& value);

}  // namespace velmora::tray
