#include "platform/tray/ToolTipText.h"

#include "platform/tray/StatusText.h"

namespace velmora::tray {

namespace {

constexpr const char* separator = " \u00b7 ";

}  // namespace

ToolTipText toolTipText(const std::vector<platform::StatusFigure>& figures) {
  ToolTipText text{itemName, {}};
  bool first = true;
  for (const platform::StatusFigure& figure : figures) {
    const std::string shown = figureText(figure);
    if (figure.shown && !shown.empty()) {
      text.title += first ? ": " : separator;
      text.title += shown;
      first = false;
    }
    std::string line = figure.detail.empty() ? shown : figure.detail;
    if (line.empty()) continue;
    if (!figure.shown) line += " (hidden)";
    if (!text.body.empty()) text.body += '\n';
    text.body += line;
  }
  return text;
}

}  // namespace velmora::tray
