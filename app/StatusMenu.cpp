#include "app/StatusMenu.h"

#include <cstdint>
#include <string>

namespace velmora::app {

namespace {

using platform::ControlState;
using platform::MenuItem;

ControlState stateOf(bool on) { return on ? ControlState::On : ControlState::Off; }

std::shared_ptr<MenuItem> switchItem(const std::string& title, bool on, const MenuItem::Action& action) {
  auto item = std::make_shared<MenuItem>(title, action);
  item->setState(stateOf(on));
  return item;
}

}  // namespace

std::shared_ptr<platform::Menu> buildStatusMenu(const Store& store, MenuItem::Action toggleStatus,
                                                platform::Application& application) {
  auto menu = std::make_shared<platform::Menu>();
  auto cpu = switchItem("CPU", store.cpuStatus.value(), toggleStatus);
  cpu->setEnabled(true);
  auto memory = switchItem("Memory", store.memoryStatus.value(), toggleStatus);
  auto disk = switchItem("Disk", store.diskStatus.value(), toggleStatus);
  menu->addItem(cpu);
  menu->addItem(memory);
  menu->addItem(disk);
  menu->addItem(MenuItem::separatorItem());
  menu->addItem(switchItem("Colors", store.colors.value(), toggleStatus));
  menu->addItem(MenuItem::separatorItem());
  menu->addItem(std::make_shared<MenuItem>("Quit Velmora", [&application](MenuItem&) { application.terminate(); }));
  return menu;
}

void toggleStatus(Store& store, MenuItem& sender) {
  const bool wasOn = sender.state() == ControlState::On;
  sender.setState(wasOn ? ControlState::Off : ControlState::On);
  const bool choice = !wasOn;

  const std::string& title = sender.title();
  if (title == "Colors") {
    store.colors.setValue(choice);
    return;
  }
  if (title == "CPU")
    store.cpuStatus.setValue(choice);
  else if (title == "Memory")
    store.memoryStatus.setValue(choice);
  else if (title == "Disk")
    store.diskStatus.setValue(choice);
  else
    return;
  // After the status cell's subscribers have all run, so the view has shown or
  // hidden the widget before it and the item are resized.
  const std::int8_t step = wasOn ? -1 : 1;
  store.activeWidgets.setValue(static_cast<std::int8_t>(store.activeWidgets.value() + step));
}

}  // namespace velmora::app
