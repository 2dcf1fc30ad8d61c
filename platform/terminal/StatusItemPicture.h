#pragma once

#include <string>
#include <vector>

#include "platform/terminal/TextRun.h"
#include "platform/view/StatusBar.h"

namespace velmora::terminal {

// What a status item looks like in character cells: its visible labels placed
// by their frames, clipped to the item's length, or its icon for a square item.
// Positions are relative to the item's top-left cell.
class StatusItemPicture {
 public:
  // A 28-point widget becomes 8 columns, a 22-point bar two rows.
  static constexpr double pointsPerColumn = 3.5;
  static constexpr double pointsPerRow = 11;
  static constexpr int rows = 2;

  // `icon` is the text form of the button's image, one line per row.
  static StatusItemPicture of(platform::StatusItem& item, const std::vector<std::string>& icon);

  // At most `columns` wide: the widgets (each label's container) that fit,
  // whole, from the left; those further right are left out.
  StatusItemPicture fitted(int columns) &&;

  int width() const { return width_; }
  const std::vector<TextRun>& runs() const { return runs_; }
  bool operator==(const StatusItemPicture&) const = default;

 private:
  void addLabels(const platform::View& view, double originX, double originY, int clipLeft, int clipRight);
  void addIcon(const std::vector<std::string>& icon);
  void add(TextRun run, int pieceEnd);

  int width_ = 0;
  std::vector<TextRun> runs_;
  // For each run, the column after the widget it belongs to.
  std::vector<int> pieceEnds_;
};

}  // namespace velmora::terminal
