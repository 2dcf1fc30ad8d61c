#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/view/Menu.h"
#include "platform/view/StatusBar.h"
#include "platform/view/View.h"

namespace velmora::testing {

// A status item filled the way Velmora fills it, built by hand: three widgets
// (title above value, 28 points each, side by side) and the five-entry menu
// whose switches show and hide widgets, resize the item and colour the values.
struct TrayModel {
  struct Widget {
    std::shared_ptr<platform::View> container;
    std::shared_ptr<platform::TextField> title;
    std::shared_ptr<platform::TextField> value;
    platform::Color usageColor;
  };

  TrayModel(std::shared_ptr<platform::StatusItem> item, std::filesystem::path resources);

  std::shared_ptr<platform::StatusItem> item;
  std::filesystem::path resources;
  std::shared_ptr<platform::StackView> content;
  std::array<Widget, 3> widgets;
  std::shared_ptr<platform::Menu> menu;
  bool quit = false;

 private:
  void toggleWidget(platform::MenuItem& picked, Widget& widget);
  void toggleColors(platform::MenuItem& picked);
  void showCount();
};

}  // namespace velmora::testing
