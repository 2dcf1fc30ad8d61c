#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/view/Image.h"
#include "platform/view/Menu.h"
#include "platform/view/StatusFigure.h"
#include "platform/view/View.h"

namespace velmora::platform {

// Status item length that makes the item square: it then shows only its image.
inline constexpr double squareStatusItemLength = -2;

// The clickable area of a status item: a view that holds the item's content
// view and, optionally, an image.
class StatusBarButton : public View {
 public:
  const std::optional<Image>& image() const { return image_; }
  void setImage(std::optional<Image> image);

 private:
  std::optional<Image> image_;
};

// One item in the status bar. A front end shows it and hands clicks on its
// menu's items back as the items' actions.
class StatusItem {
 public:
  explicit StatusItem(double length);
  virtual ~StatusItem() = default;
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  double length() const { return length_; }
  virtual void setLength(double length);
  // The item's button; absent on a front end that has none.
  virtual StatusBarButton* button() { return button_.get(); }
  const std::shared_ptr<Menu>& menu() const { return menu_; }
  virtual void setMenu(std::shared_ptr<Menu> menu);
  // The figures the item's content shows, in drawing order, hidden ones too.
  const std::vector<StatusFigure>& figures() const { return figures_; }
  void setFigures(std::vector<StatusFigure> figures);

  // Called after the length, the menu, the figures or anything in the button changed.
  void setChangeHandler(std::function<void()> handler);
  // Counts the changes of the length, the menu and anything in the button,
  // not those of the figures alone: a front end that draws the content and
  // not the figures' records tells by it whether it has anything new to draw.
  std::uint64_t contentRevision() const { return contentRevision_; }

 protected:
  void changed();

 private:
  void contentChanged();

  double length_;
  std::shared_ptr<StatusBarButton> button_ = std::make_shared<StatusBarButton>();
  std::shared_ptr<Menu> menu_;
  std::vector<StatusFigure> figures_;
  std::function<void()> changeHandler_;
  std::uint64_t contentRevision_ = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  // A new item of the given length, shown at once.
  virtual std::shared_ptr<StatusItem> statusItemWithLength(double length) = 0;
};

}  // namespace velmora::platform
