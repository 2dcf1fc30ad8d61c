#include "tests/tray/TrayModel.h"

#include "display/FigureDetails.h"

namespace velmora::testing {

using platform::Color;
using platform::ControlState;
using platform::MenuItem;
using platform::Rect;
using platform::TextField;
using platform::View;

namespace {

std::shared_ptr<TextField> label(Rect frame, const std::string& text, double size, bool bold) {
  auto field = std::make_shared<TextField>(frame);
  field->setStringValue(text);
  field->setFontSize(size);
  field->setBold(bold);
  return field;
}

ControlState flipped(const MenuItem& item) {
  return item.state() == ControlState::On ? ControlState::Off : ControlState::On;
}

}  // namespace

TrayModel::TrayModel(std::shared_ptr<platform::StatusItem> statusItem, std::filesystem::path resourceDir)
    : item(std::move(statusItem)),
      resources(std::move(resourceDir)),
      content(std::make_shared<platform::StackView>(Rect{{0, 0}, {84, 22}})),
      menu(std::make_shared<platform::Menu>()) {
  const char* titles[] = {"CPU", "MEM", "DISK"};
  const char* values[] = {"12%", "64%", "93%"};
  const Color colors[] = {Color::SystemGreen, Color::SystemOrange, Color::SystemRed};
  const float fractions[] = {0.12f, 0.64f, 0.93f};
  constexpr std::uint64_t gib = std::uint64_t{1} << 30;
  readings.cpuCount = 8;
  readings.memoryTotal = 16 * gib;
  readings.memoryAvailable = 6 * gib + gib / 2;
  readings.diskSize = static_cast<std::int64_t>(500 * gib);
  readings.diskFree = static_cast<std::int64_t>(120 * gib + gib / 4);
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    Widget& widget = widgets[i];
    widget.container = std::make_shared<View>(Rect{{0, 0}, {28, 22}});
    widget.title = label({{0, 0}, {28, 10}}, titles[i], 7, false);
    widget.value = label({{0, 10}, {28, 12}}, values[i], 10, true);
    widget.usageColor = colors[i];
    widget.fraction = fractions[i];
    widget.container->addSubview(widget.title);
    widget.container->addSubview(widget.value);
    content->addSubview(widget.container);
  }
  const char* itemTitles[] = {"CPU", "Memory", "Disk"};
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    auto entry =
        std::make_shared<MenuItem>(itemTitles[i], [this, i](MenuItem& picked) { toggleWidget(picked, widgets[i]); });
    entry->setState(ControlState::On);
    menu->addItem(entry);
  }
  menu->addItem(MenuItem::separatorItem());
  auto colorsItem = std::make_shared<MenuItem>("Colors", [this](MenuItem& picked) { toggleColors(picked); });
  colorsItem->setState(ControlState::Off);
  menu->addItem(colorsItem);
  menu->addItem(MenuItem::separatorItem());
  menu->addItem(std::make_shared<MenuItem>("Quit Velmora", [this](MenuItem&) { quit = true; }));
  item->button()->addSubview(content);
  item->setLength(84);
  item->setMenu(menu);
  publish();
}

void TrayModel::setFigure(std::size_t widget, const std::string& text, float fraction) {
  widgets[widget].value->setStringValue(text);
  widgets[widget].fraction = fraction;
  publish();
}

void TrayModel::publish() {
  std::string (*const details[])(const std::string&, const MachineReadings&) = {cpuDetail, memoryDetail, diskDetail};
  const char* const spoken[] = {"processor", "memory", "disk"};
  std::vector<platform::StatusFigure> figures;
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const Widget& widget = widgets[i];
    figures.push_back({widget.title->stringValue(), widget.value->stringValue(), widget.fraction,
                       widget.value->textColor(), !widget.container->isHidden(),
                       details[i](widget.value->stringValue(), readings), "100%",
                       spokenFigure(spoken[i], widget.value->stringValue())});
  }
  item->setFigures(std::move(figures));
}

void TrayModel::toggleWidget(MenuItem& picked, Widget& widget) {
  picked.setState(flipped(picked));
  widget.container->setHidden(picked.state() == ControlState::Off);
  showCount();
  publish();
}

void TrayModel::toggleColors(MenuItem& picked) {
  picked.setState(flipped(picked));
  for (Widget& widget : widgets)
    widget.value->setTextColor(picked.state() == ControlState::On ? widget.usageColor : Color::Label);
  publish();
}

void TrayModel::showCount() {
  int shown = 0;
  for (const Widget& widget : widgets) shown += widget.container->isHidden() ? 0 : 1;
  content->setFrame(Rect{{0, 0}, {28.0 * shown, 22}});
  item->setLength(28.0 * shown);
  if (shown == 0) {
    item->setLength(platform::squareStatusItemLength);
    content->removeFromSuperview();
    item->button()->setImage(platform::Image{"tray_icon", resources});
  } else {
    item->button()->setImage(std::nullopt);
    item->button()->addSubview(content);
  }
}

}  // namespace velmora::testing
