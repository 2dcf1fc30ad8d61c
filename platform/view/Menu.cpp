#include "platform/view/Menu.h"

namespace velmora::platform {

MenuItem::MenuItem(std::string title, Action action) : title_(std::move(title)), action_(std::move(action)) {}

std::shared_ptr<MenuItem> MenuItem::separatorItem() {
  std::shared_ptr<MenuItem> item(new MenuItem());
  item->separator_ = true;
  return item;
}

void MenuItem::setState(ControlState state) {
  state_ = state;
  hasState_ = true;
  changed();
}

void MenuItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

void MenuItem::perform() {
  if (action_ && enabled_ && !separator_) action_(*this);
}

void MenuItem::changed() {
  if (menu_ && menu_->itemChangeHandler_) menu_->itemChangeHandler_(*this);
}

Menu::~Menu() {
  for (auto& item : items_) item->menu_ = nullptr;
}

void Menu::addItem(std::shared_ptr<MenuItem> item) {
  item->menu_ = this;
  items_.push_back(std::move(item));
}

}  // namespace velmora::platform
