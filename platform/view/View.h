#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/view/Color.h"
#include "platform/view/Geometry.h"

namespace velmora::platform {

class TextField;

// A node of the retained view tree that front ends render. A view owns its
// subviews; its superview is a plain back reference. Every visible change is
// reported to the handler of the tree's root, so a front end redraws only then.
class View {
 public:
  View() = default;
  explicit View(Rect frame) : frame_(frame) {}
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect frame() const { return frame_; }
  void setFrame(Rect frame);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);

  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  // Attaches `view` at the end; a view already attached here stays where it is,
  // one attached elsewhere moves here.
  void addSubview(std::shared_ptr<View> view);
  void removeFromSuperview();

  // Called after every visible change anywhere below this view (root views only).
  void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

  // This view as a label, or null. Front ends look for the labels at every
  // change; one virtual call reads less than a cast through the type tables.
  virtual const TextField* asTextField() const { return nullptr; }

 protected:
  // Reports a visible change to the root's handler.
  void changed();
  // Places the subviews; the default leaves them where their frames say.
  virtual void layoutSubviews() {}

 private:
  void subviewsChanged();

  Rect frame_{};
  bool hidden_ = false;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::function<void()> changeHandler_;
  bool inLayout_ = false;
};

// Lays its subviews side by side from x = 0, in order, each at its own width;
// hidden subviews take no room.
class StackView : public View {
 public:
  using View::View;

 protected:
  void layoutSubviews() override;
};

enum class TextAlignment { Left, Center, Right };

// A single-line label.
class TextField : public View {
 public:
  using View::View;

  const TextField* asTextField() const override { return this; }
  const std::string& stringValue() const { return stringValue_; }
  void setStringValue(std::string value);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  double fontSize() const { return fontSize_; }
  void setFontSize(double size);
  bool isBold() const { return bold_; }
  void setBold(bool bold);
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment alignment);

 private:
  std::string stringValue_;
  Color textColor_ = Color::Label;
  double fontSize_ = 9;
  bool bold_ = false;
  TextAlignment alignment_ = TextAlignment::Center;
};

}  // namespace velmora::platform
