#include "display/StatusBarView.h"

#include <algorithm>

#include "display/ValueFormat.h"
#include "platform/interface_file/InterfaceFile.h"
#include "platform/services/ErrorReport.h"

namespace velmora {

using platform::InterfaceClassRegistry;

namespace {

// Counts beyond this would overflow the 8-bit width.
constexpr std::int8_t largestCount = 4;

}  // namespace

std::shared_ptr<StatusBarView> StatusBarView::createFromNib(const platform::Bundle& bundle, Store& store) {
  InterfaceClassRegistry classes = InterfaceClassRegistry::standard();
  classes.add(std::string(nibName), interfaceClass(store));
  const auto objects = platform::loadInterfaceFile(bundle, nibName, classes);
  if (!objects) return nullptr;
  std::shared_ptr<StatusBarView> last;
  for (const auto& object : *objects) {
    if (auto view = std::dynamic_pointer_cast<StatusBarView>(object)) last = std::move(view);
  }
  if (!last) {
    platform::reportError("interface file \"" + platform::interfaceFilePath(bundle, nibName).string() +
                          "\": holds no top-level " + std::string(nibName));
  }
  return last;
}

InterfaceClassRegistry::Class StatusBarView::interfaceClass(Store& store) {
  InterfaceClassRegistry::Class result;
  result.kind = InterfaceClassRegistry::Kind::View;
  result.make = [&store](const platform::ObjectDecoder& decoder) { return initWithCoder(decoder, store); };
  result.outlets = {
      {"CPUView", InterfaceClassRegistry::outlet(&StatusBarView::setCPUView)},
      {"CPUTitleLabel", InterfaceClassRegistry::outlet(&StatusBarView::setCPUTitleLabel)},
      {"CPUValueLabel", InterfaceClassRegistry::outlet(&StatusBarView::setCPUValueLabel)},
      {"MemoryView", InterfaceClassRegistry::outlet(&StatusBarView::setMemoryView)},
      {"MemoryTitleLabel", InterfaceClassRegistry::outlet(&StatusBarView::setMemoryTitleLabel)},
      {"MemoryValueLabel", InterfaceClassRegistry::outlet(&StatusBarView::setMemoryValueLabel)},
      {"DiskView", InterfaceClassRegistry::outlet(&StatusBarView::setDiskView)},
      {"DiskTitleLabel", InterfaceClassRegistry::outlet(&StatusBarView::setDiskTitleLabel)},
      {"DiskValueLabel", InterfaceClassRegistry::outlet(&StatusBarView::setDiskValueLabel)},
  };
  result.afterOutletsConnected = [](platform::View& view) {
    if (auto* statusBarView = dynamic_cast<StatusBarView*>(&view)) statusBarView->applyStoredVisibility();
  };
  return result;
}

std::shared_ptr<platform::View> StatusBarView::initWithCoder(const platform::ObjectDecoder& decoder, Store& store) {
  auto view = std::make_shared<StatusBarView>(Passkey{}, store);
  decoder.decodeView(*view);
  view->subscribeToStore();
  return view;
}

void StatusBarView::subscribeToStore() {
  // The cells hold the view alive from here on; the subscribers may use `this` for
  // as long as the cells exist.
  const std::shared_ptr<void> self = shared_from_this();
  store_.cpuUsage.subscribe(self, [this](float fraction, float) { updateValueLabel(Widget::CPU, fraction); });
  store_.memoryUsage.subscribe(self, [this](float fraction, float) { updateValueLabel(Widget::Memory, fraction); });
  store_.diskUsage.subscribe(self, [this](float fraction, float) { updateValueLabel(Widget::Disk, fraction); });
  store_.cpuStatus.subscribe(self, [this](bool shown, bool) { updateVisibility(Widget::CPU, shown); });
  store_.memoryStatus.subscribe(self, [this](bool shown, bool) { updateVisibility(Widget::Memory, shown); });
  store_.diskStatus.subscribe(self, [this](bool shown, bool) { updateVisibility(Widget::Disk, shown); });
  store_.activeWidgets.subscribe(self, [this](std::int8_t count, std::int8_t) { updateWidth(count); });
  store_.colors.subscribe(self, [this](bool on, bool) { updateColors(on); });
}

void StatusBarView::applyStoredVisibility() {
  updateVisibility(Widget::CPU, store_.cpuStatus.value());
  updateVisibility(Widget::Memory, store_.memoryStatus.value());
  updateVisibility(Widget::Disk, store_.diskStatus.value());
}

void StatusBarView::updateValueLabel(Widget widget, float fraction) {
  const auto label = valueLabel(widget);
  if (!label) return;
  label->setStringValue(percentText(fraction));
  if (store_.colors.value()) label->setTextColor(usageColor(fraction));
}

void StatusBarView::updateVisibility(Widget widget, bool shown) {
  if (const auto view = container(widget)) view->setHidden(!shown);
}

void StatusBarView::updateWidth(std::int8_t count) {
  // A negative count shows nothing; counts beyond four keep the width of four.
  const auto shown = std::clamp<std::int8_t>(count, 0, largestCount);
  const auto width = static_cast<std::int8_t>(shown * widgetWidth);
  const double height = platform::rectHeight(frame());
  setFrame(platform::Rect{{0, 0}, {static_cast<double>(width), height}});
}

void StatusBarView::updateColors(bool on) {
  for (Widget widget : {Widget::CPU, Widget::Memory, Widget::Disk}) {
    if (const auto label = valueLabel(widget))
      label->setTextColor(on ? usageColor(usage(widget)) : platform::Color::Label);
  }
}

std::shared_ptr<platform::View> StatusBarView::container(Widget widget) const {
  switch (widget) {
    case Widget::CPU: return CPUView();
    case Widget::Memory: return MemoryView();
    case Widget::Disk: return DiskView();
  }
  return nullptr;
}

std::shared_ptr<platform::TextField> StatusBarView::valueLabel(Widget widget) const {
  switch (widget) {
    case Widget::CPU: return CPUValueLabel();
    case Widget::Memory: return MemoryValueLabel();
    case Widget::Disk: return DiskValueLabel();
  }
  return nullptr;
}

float StatusBarView::usage(Widget widget) const {
  switch (widget) {
    case Widget::CPU: return store_.cpuUsage.value();
    case Widget::Memory: return store_.memoryUsage.value();
    case Widget::Disk: return store_.diskUsage.value();
  }
  return 0;
}

}  // namespace velmora
