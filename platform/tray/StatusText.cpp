#include "platform/tray/StatusText.h"

namespace velmora::tray {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string figureText(const platform::StatusFigure& figure) {
  std::string text = figure.title;
  if (!text.empty() && !figure.text.empty()) text += ' ';
  return text + figure.text;
}

std::string statusText(const std::vector<platform::StatusFigure>& figures) {
  std::string text;
  for (const platform::StatusFigure& figure : figures) {
    const std::string group = figureText(figure);
    if (!figure.shown || group.empty()) continue;
    if (!text.empty()) text += " \u00b7 ";
    text += group;
  }
  return text;
}

std::string statusTextGuide(const std::string& text) {
  std::string guide;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDigit(text[i])) {
      guide += text[i];
      continue;
    }
    guide += "100";
    while (i + 1 < text.size() && isDigit(text[i + 1])) ++i;
  }
  return guide;
}

}  // namespace velmora::tray
