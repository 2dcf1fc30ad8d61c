#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/interface_file/InterfaceClassRegistry.h"
#include "platform/interface_file/ObjectDecoder.h"
#include "platform/services/Bundle.h"
#include "platform/view/View.h"
#include "state/Store.h"

namespace velmora {

// Status-bar width of one shown widget, in points.
inline constexpr std::int8_t widgetWidth = 28;

// The view inside the status item: three widgets (CPU, Memory, Disk), each a
// container with a title and a value label, kept in step with the store. Its
// layout comes from the interface file "StatusBarView"; the outlets below are
// filled by that file and never own what they point at.
class StatusBarView : public platform::View, public std::enable_shared_from_this<StatusBarView> {
  struct Passkey {};

 public:
  enum class Widget { CPU, Memory, Disk };

  static constexpr std::string_view nibName = "StatusBarView";

  // The last top-level StatusBarView of the bundle's interface file, following
  // `store`; nothing (and one line on standard error) when there is none.
  static std::shared_ptr<StatusBarView> createFromNib(const platform::Bundle& bundle, Store& store);

  // Made only by the interface file, through createFromNib.
  StatusBarView(Passkey, Store& store) : store_(store) {}

  std::shared_ptr<platform::View> CPUView() const { return CPUView_.lock(); }
  std::shared_ptr<platform::TextField> CPUTitleLabel() const { return CPUTitleLabel_.lock(); }
  std::shared_ptr<platform::TextField> CPUValueLabel() const { return CPUValueLabel_.lock(); }
  std::shared_ptr<platform::View> MemoryView() const { return MemoryView_.lock(); }
  std::shared_ptr<platform::TextField> MemoryTitleLabel() const { return MemoryTitleLabel_.lock(); }
  std::shared_ptr<platform::TextField> MemoryValueLabel() const { return MemoryValueLabel_.lock(); }
  std::shared_ptr<platform::View> DiskView() const { return DiskView_.lock(); }
  std::shared_ptr<platform::TextField> DiskTitleLabel() const { return DiskTitleLabel_.lock(); }
  std::shared_ptr<platform::TextField> DiskValueLabel() const { return DiskValueLabel_.lock(); }

  void setCPUView(std::shared_ptr<platform::View> view) { CPUView_ = view; }
  void setCPUTitleLabel(std::shared_ptr<platform::TextField> label) { CPUTitleLabel_ = label; }
  void setCPUValueLabel(std::shared_ptr<platform::TextField> label) { CPUValueLabel_ = label; }
  void setMemoryView(std::shared_ptr<platform::View> view) { MemoryView_ = view; }
  void setMemoryTitleLabel(std::shared_ptr<platform::TextField> label) { MemoryTitleLabel_ = label; }
  void setMemoryValueLabel(std::shared_ptr<platform::TextField> label) { MemoryValueLabel_ = label; }
  void setDiskView(std::shared_ptr<platform::View> view) { DiskView_ = view; }
  void setDiskTitleLabel(std::shared_ptr<platform::TextField> label) { DiskTitleLabel_ = label; }
  void setDiskValueLabel(std::shared_ptr<platform::TextField> label) { DiskValueLabel_ = label; }

  // The value label's text from `fraction`, and its colour too while colouring is on.
  void updateValueLabel(Widget widget, float fraction);
  // Hides the widget's container exactly when `shown` is false.
  void updateVisibility(Widget widget, bool shown);
  // Width `count` x widgetWidth at origin (0, 0), keeping the height.
  void updateWidth(std::int8_t count);
  // Colours the three value labels from the current usage values, or gives
  // them the label colour; titles keep theirs.
  void updateColors(bool on);

 private:
  // How the interface file makes, connects and finishes a StatusBarView for `store`.
  static platform::InterfaceClassRegistry::Class interfaceClass(Store& store);
  // The decoding initialiser: the frame and subviews from the file, then the
  // store's eight subscriptions.
  static std::shared_ptr<platform::View> initWithCoder(const platform::ObjectDecoder& decoder, Store& store);
  void subscribeToStore();
  // Runs once the file's outlets are connected: hides what the user switched off.
  void applyStoredVisibility();

  std::shared_ptr<platform::View> container(Widget widget) const;
  std::shared_ptr<platform::TextField> valueLabel(Widget widget) const;
  float usage(Widget widget) const;

  Store& store_;
  std::weak_ptr<platform::View> CPUView_;
  std::weak_ptr<platform::TextField> CPUTitleLabel_;
  std::weak_ptr<platform::TextField> CPUValueLabel_;
  std::weak_ptr<platform::View> MemoryView_;
  std::weak_ptr<platform::TextField> MemoryTitleLabel_;
  std::weak_ptr<platform::TextField> MemoryValueLabel_;
  std::weak_ptr<platform::View> DiskView_;
  std::weak_ptr<platform::TextField> DiskTitleLabel_;
  std::weak_ptr<platform::TextField> DiskValueLabel_;
};

}  // namespace velmora
