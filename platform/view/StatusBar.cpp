#include "platform/view/StatusBar.h"

namespace velmora::platform {

void StatusBarButton::setImage(std::optional<Image> image) {
  if (image == image_) return;
  image_ = std::move(image);
  changed();
}

StatusItem::StatusItem(double length) : length_(length) {}

void StatusItem::setLength(double length) {
  if (length == length_) return;
  length_ = length;
  contentChanged();
}

void StatusItem::setMenu(std::shared_ptr<Menu> menu) {
  menu_ = std::move(menu);
  contentChanged();
}

void StatusItem::setFigures(std::vector<StatusFigure> figures) {
  if (figures == figures_) return;
  figures_ = std::move(figures);
  changed();
}

void StatusItem::setChangeHandler(std::function<void()> handler) {
  changeHandler_ = std::move(handler);
  button_->setChangeHandler([this] { contentChanged(); });
}

void StatusItem::changed() {
  if (changeHandler_) changeHandler_();
}

void StatusItem::contentChanged() {
  ++contentRevision_;
  changed();
}

}  // namespace velmora::platform
