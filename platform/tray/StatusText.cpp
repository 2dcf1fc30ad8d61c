#include "platform/tray/StatusText.h"

#include <algorithm>

namespace velmora::tray {

namespace {

using platform::StatusFigure;

constexpr const char* separator = " \u00b7 ";
constexpr const char* figureSpace = "\u2007";

// Characters, not bytes: every byte but UTF-8's continuation bytes.
std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string titled(const StatusFigure& figure, const std::string& text) {
  std::string titledText = figure.title;
  if (!titledText.empty() && !text.empty()) titledText += ' ';
  return titledText + text;
}

// A figure that shows no text gets no room for one.
std::string labelForm(const StatusFigure& figure) {
  std::string padding;
  if (!figure.text.empty())
    for (std::size_t n = characters(figure.text); n < characters(figure.widest); ++n) padding += figureSpace;
  return titled(figure, padding + figure.text);
}

std::string guideForm(const StatusFigure& figure) {
  const bool wider = figure.text.empty() || characters(figure.text) > characters(figure.widest);
  return titled(figure, wider ? figure.text : figure.widest);
}

std::string spokenForm(const StatusFigure& figure) {
  return figure.spoken.empty() ? figureText(figure) : figure.spoken;
}

// The shown figures as `form` has them, joined by `between`; figures it
// makes nothing of are left out.
std::string shownFigures(const std::vector<StatusFigure>& figures, std::string (*form)(const StatusFigure&),
                         const char* between) {
  std::string text;
  for (const StatusFigure& figure : figures) {
    const std::string group = figure.shown ? form(figure) : std::string();
    if (group.empty()) continue;
    if (!text.empty()) text += between;
    text += group;
  }
  return text;
}

}  // namespace

std::string figureText(const StatusFigure& figure) { return titled(figure, figure.text); }

std::string statusText(const std::vector<StatusFigure>& figures) {
  const std::string text = shownFigures(figures, labelForm, separator);
  return text.empty() ? itemName : text;
}

std::string statusTextGuide(const std::vector<StatusFigure>& figures) {
  const std::string guide = shownFigures(figures, guideForm, separator);
  return guide.empty() ? itemName : guide;
}

std::string spokenStatus(const std::vector<StatusFigure>& figures) {
  const std::string words = shownFigures(figures, spokenForm, ", ");
  return std::string(itemName) + ": " + (words.empty() ? "no figure shown" : words);
}

}  // namespace velmora::tray
