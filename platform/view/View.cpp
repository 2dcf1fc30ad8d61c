#include "platform/view/View.h"

#include <algorithm>

namespace velmora::platform {

View::~View() {
  for (auto& subview : subviews_) subview->superview_ = nullptr;
}

void View::setFrame(Rect frame) {
  if (frame == frame_) return;
  frame_ = frame;
  layoutSubviews();
  if (superview_) superview_->subviewsChanged();
  changed();
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (superview_) superview_->subviewsChanged();
  changed();
}

void View::addSubview(std::shared_ptr<View> view) {
  if (!view || view->superview_ == this) return;
  view->removeFromSuperview();
  view->superview_ = this;
  subviews_.push_back(std::move(view));
  subviewsChanged();
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  auto& siblings = parent->subviews_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
  // Keep this view alive until it is fully detached.
  std::shared_ptr<View> self = *it;
  siblings.erase(it);
  superview_ = nullptr;
  parent->subviewsChanged();
}

void View::subviewsChanged() {
  // Laying out moves subviews, which reports back here; one pass is enough.
  if (inLayout_) return;
  inLayout_ = true;
  layoutSubviews();
  inLayout_ = false;
  changed();
}

void View::changed() {
  View* root = this;
  while (root->superview_) root = root->superview_;
  if (root->changeHandler_) root->changeHandler_();
}

void StackView::layoutSubviews() {
  double x = 0;
  for (const auto& subview : subviews()) {
    if (subview->isHidden()) continue;
    Rect f = subview->frame();
    f.origin.x = x;
    x += f.size.width;
    subview->setFrame(f);
  }
}

void TextField::setStringValue(std::string value) {
  if (value == stringValue_) return;
  stringValue_ = std::move(value);
  changed();
}

void TextField::setTextColor(Color color) {
  if (color == textColor_) return;
  textColor_ = color;
  changed();
}

void TextField::setFontSize(double size) {
  fontSize_ = size;
  changed();
}

void TextField::setBold(bool bold) {
  bold_ = bold;
  changed();
}

void TextField::setAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  changed();
}

}  // namespace velmora::platform
