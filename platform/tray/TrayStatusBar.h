#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/services/Bundle.h"
#include "platform/tray/StatusNotifierItem.h"
#include "platform/tray/WriteQueueLimit.h"
#include "platform/view/StatusBar.h"

namespace velmora::tray {

// The Id a tray item of `bundle` goes by: its identifier, never empty.
std::string itemIdOf(const platform::Bundle& bundle);

// The desktop's system tray as status bar: each item becomes a
// StatusNotifierItem on the session bus, shown by whichever panel runs the
// StatusNotifierWatcher, now or later. Runs on the loop the bus is attached to.
class TrayStatusBar : public platform::StatusBar {
 public:
  TrayStatusBar(sd_bus* bus, const platform::Bundle& bundle);
  ~TrayStatusBar() override;

  // The bus holds one exported item per process under the protocol's fixed
  // object path; further items are kept but not shown.
  std::shared_ptr<platform::StatusItem> statusItemWithLength(double length) override;

 private:
  linux_platform::BusRef bus_;
  linux_platform::EventLoopRef event_;
  WriteQueueLimit writeLimit_;
  std::string id_;
  std::vector<std::unique_ptr<StatusNotifierItem>> items_;
};

}  // namespace velmora::tray
