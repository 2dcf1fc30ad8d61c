#include "platform/terminal/StatusItemPicture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/terminal/Utf8Text.h"

namespace velmora::terminal {

namespace {

// A title and a figure for each of the usual widgets, and room to spare: the
// picture is built at every change, and growing its lists costs more than it.
constexpr std::size_t usualRuns = 8;

int toColumn(double points) { return static_cast<int>(std::lround(points / StatusItemPicture::pointsPerColumn)); }

int iconWidth(const std::vector<std::string>& icon) {
  int width = 0;
  for (std::size_t row = 0; row < icon.size() && row < StatusItemPicture::rows; ++row)
    width = std::max(width, utf8Columns(icon[row]));
  return width;
}

}  // namespace

StatusItemPicture StatusItemPicture::of(platform::StatusItem& item, const std::vector<std::string>& icon) {
  StatusItemPicture picture;
  picture.runs_.reserve(usualRuns);
  picture.pieceEnds_.reserve(usualRuns);
  platform::StatusBarButton* button = item.button();
  const bool square = item.length() == platform::squareStatusItemLength;
  picture.width_ = square ? iconWidth(icon) : std::max(0, toColumn(item.length()));
  if (!button) return picture;
  if (button->image()) {
    picture.width_ = std::max(picture.width_, iconWidth(icon));
    picture.addIcon(icon);
  }
  for (const auto& subview : button->subviews()) picture.addLabels(*subview, 0, 0, 0, picture.width_);
  return picture;
}

void StatusItemPicture::addIcon(const std::vector<std::string>& icon) {
  for (std::size_t row = 0; row < icon.size() && row < rows; ++row)
    if (!icon[row].empty()) add({static_cast<int>(row), 0, icon[row]}, width_);
}

void StatusItemPicture::add(TextRun run, int pieceEnd) {
  runs_.push_back(std::move(run));
  pieceEnds_.push_back(pieceEnd);
}

StatusItemPicture StatusItemPicture::fitted(int columns) && {
  if (width_ <= columns) return std::move(*this);
  StatusItemPicture cut;
  for (std::size_t i = 0; i < runs_.size(); ++i)
    if (pieceEnds_[i] <= columns) {
      cut.add(runs_[i], pieceEnds_[i]);
      cut.width_ = std::max(cut.width_, pieceEnds_[i]);
    }
  return cut;
}

// Walks the tree in drawing order; a view shows only inside every ancestor's frame.
void StatusItemPicture::addLabels(const platform::View& view, double originX, double originY, int clipLeft,
                                  int clipRight) {
  if (view.isHidden()) return;
  const platform::Rect frame = view.frame();
  const double x = originX + frame.origin.x;
  const double y = originY + frame.origin.y;
  const int left = std::max(clipLeft, toColumn(x));
  const int right = std::min(clipRight, toColumn(x + frame.size.width));
  if (left >= right) return;

  if (const auto* field = view.asTextField()) {
    const int fieldLeft = toColumn(x);
    const int fieldWidth = toColumn(x + frame.size.width) - fieldLeft;
    const std::string text = utf8Prefix(field->stringValue(), fieldWidth);
    const int slack = fieldWidth - utf8Columns(text);
    int column = fieldLeft;
    if (field->alignment() == platform::TextAlignment::Center) column += slack / 2;
    if (field->alignment() == platform::TextAlignment::Right) column += slack;
    // Clip the text itself to what the ancestors leave visible.
    const int skip = std::max(0, left - column);
    std::string shown = utf8Prefix(text, std::max(0, right - column));
    if (skip > 0) shown = shown.substr(utf8Prefix(shown, skip).size());
    // A far-off or undefined frame from a broken interface file lands on the nearest row.
    const double centre = std::floor((y + frame.size.height / 2) / pointsPerRow);
    const int row = centre > 0 ? static_cast<int>(std::min(centre, static_cast<double>(rows - 1))) : 0;
    if (!shown.empty()) add({row, column + skip, shown, field->textColor(), field->isBold()}, clipRight);
  }
  for (const auto& subview : view.subviews()) addLabels(*subview, x, y, left, right);
}

}  // namespace velmora::terminal
