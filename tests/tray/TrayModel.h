#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/view/Menu.h"
#include "platform/view/StatusBar.h"
#include "platform/view/View.h"
#include "samplers/MachineReadings.h"

namespace velmora::testing {

// A status item filled the way Velmora fills it, built by hand: three widgets
// (title above value, 28 points each, side by side), their figures' records
// and the five-entry menu whose switches show and hide widgets, resize the
// item and colour the values.
struct TrayModel {
  struct Widget {
    std::shared_ptr<platform::View> container;
    std::shared_ptr<platform::TextField> title;
    std::shared_ptr<platform::TextField> value;
    platform::Color usageColor;
    float fraction;
  };

  TrayModel(std::shared_ptr<platform::StatusItem> item, std::filesystem::path resources);

  // A new figure for a widget: its text and share, published at once.
  void setFigure(std::size_t widget, const std::string& text, float fraction);
  // Hands the item the records of what the widgets show now, with details
  // from `readings`, as Velmora's display does after every change.
  void publish();

  std::shared_ptr<platform::StatusItem> item;
  std::filesystem::path resources;
  std::shared_ptr<platform::StackView> content;
  std::array<Widget, 3> widgets;
  std::shared_ptr<platform::Menu> menu;
  // 8 CPUs, 6.5 of 16 GiB available, 120.25 GiB free of 500 GiB.
  MachineReadings readings;
  bool quit = false;

 private:
  void toggleWidget(platform::MenuItem& picked, Widget& widget);
  void toggleColors(platform::MenuItem& picked);
  void showCount();
};

}  // namespace velmora::testing
