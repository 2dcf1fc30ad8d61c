#pragma once

#include <memory>

#include "platform/view/Menu.h"

// The status item's menu as the program builds it: three switches, a
// separator, a switch, a separator, a plain item.
inline std::shared_ptr<velmora::platform::Menu> statusLikeMenu() {
  using velmora::platform::MenuItem;
  auto menu = std::make_shared<velmora::platform::Menu>();
  for (const char* title : {"CPU", "Memory", "Disk"}) {
    auto item = std::make_shared<MenuItem>(title, [](MenuItem&) {});
    item->setState(velmora::platform::ControlState::On);
    menu->addItem(item);
  }
  menu->addItem(MenuItem::separatorItem());
  auto colors = std::make_shared<MenuItem>("Colors", [](MenuItem&) {});
  colors->setState(velmora::platform::ControlState::Off);
  menu->addItem(colors);
  menu->addItem(MenuItem::separatorItem());
  menu->addItem(std::make_shared<MenuItem>("Quit Velmora", [](MenuItem&) {}));
  return menu;
}
