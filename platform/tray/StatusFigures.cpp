#include "platform/tray/StatusFigures.h"

#include <charconv>

namespace velmora::tray {

namespace {

void collect(const platform::View& view, double x, bool shown, std::vector<StatusFigure>& figures) {
  const platform::TextField* first = nullptr;
  const platform::TextField* last = nullptr;
  for (const auto& subview : view.subviews()) {
    const auto* field = dynamic_cast<const platform::TextField*>(subview.get());
    if (!field) continue;
    if (!first) first = field;
    last = field;
  }
  if (last) {
    StatusFigure figure;
    // A hidden label shows nothing, even in a shown widget.
    if (first != last && !first->isHidden()) figure.title = first->stringValue();
    if (!last->isHidden()) figure.value = last->stringValue();
    figure.color = last->textColor();
    figure.shown = shown;
    figure.x = x;
    figure.width = view.frame().size.width;
    figures.push_back(std::move(figure));
  }
  for (const auto& subview : view.subviews())
    if (!dynamic_cast<const platform::TextField*>(subview.get()))
      collect(*subview, x + subview->frame().origin.x, shown && !subview->isHidden(), figures);
}

}  // namespace

std::vector<StatusFigure> statusFigures(const platform::View& root) {
  std::vector<StatusFigure> figures;
  collect(root, 0, !root.isHidden(), figures);
  return figures;
}

std::optional<int> leadingPercent(const std::string& value) {
  int percent = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
  if (error != std::errc{} || end == value.data()) return std::nullopt;
  return percent;
}

}  // namespace velmora::tray
