#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/view/StatusBar.h"
#include "tests/fakes/CallLog.h"

namespace velmora::fakes {

// A status item that records the calls made on it.
class RecordingStatusItem : public platform::StatusItem {
 public:
  RecordingStatusItem(double length, CallLog* log, bool withButton)
      : StatusItem(length), log_(log), withButton_(withButton) {}
  std::vector<double> lengths;

  void setLength(double length) override {
    lengths.push_back(length);
    if (log_) log_->record("setLength " + std::to_string(static_cast<int>(length)));
    StatusItem::setLength(length);
  }
  platform::StatusBarButton* button() override { return withButton_ ? StatusItem::button() : nullptr; }
  void setMenu(std::shared_ptr<platform::Menu> menu) override {
    if (log_) log_->record("setMenu");
    StatusItem::setMenu(std::move(menu));
  }

 private:
  CallLog* log_;
  bool withButton_;
};

class FakeStatusBar : public platform::StatusBar {
 public:
  CallLog* log = nullptr;
  bool withButton = true;
  bool readsFigures = true;
  std::vector<std::shared_ptr<RecordingStatusItem>> items;

  std::shared_ptr<platform::StatusItem> statusItemWithLength(double length) override {
    if (log) log->record("statusItemWithLength " + std::to_string(static_cast<int>(length)));
    items.push_back(std::make_shared<RecordingStatusItem>(length, log, withButton));
    items.back()->setReadsFigures(readsFigures);
    return items.back();
  }
};

}  // namespace velmora::fakes
