#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

enum class ControlState { Off = 0, On = 1 };

class Menu;

// One entry of a menu. Picking it runs its action with the item itself.
class MenuItem {
 public:
  using Action = std::function<void(MenuItem&)>;

  MenuItem(std::string title, Action action);
  static std::shared_ptr<MenuItem> separatorItem();

  const std::string& title() const { return title_; }
  bool isSeparator() const { return separator_; }
  ControlState state() const { return state_; }
  // Whether the item was ever given a state, i.e. it is a switch that shows a check mark.
  bool hasState() const { return hasState_; }
  void setState(ControlState state);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // What a click on the item does.
  void perform();

 private:
  friend class Menu;
  MenuItem() = default;
  void changed();

  std::string title_;
  Action action_;
  bool separator_ = false;
  ControlState state_ = ControlState::Off;
  bool hasState_ = false;
  bool enabled_ = true;
  Menu* menu_ = nullptr;
};

class Menu {
 public:
  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
  ~Menu();

  void addItem(std::shared_ptr<MenuItem> item);
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }

  // Called after an item's state or enabling changed (front ends refresh then).
  void setItemChangeHandler(std::function<void(const MenuItem&)> handler) { itemChangeHandler_ = std::move(handler); }

 private:
  friend class MenuItem;
  std::vector<std::shared_ptr<MenuItem>> items_;
  std::function<void(const MenuItem&)> itemChangeHandler_;
};

}  // namespace velmora::platform
