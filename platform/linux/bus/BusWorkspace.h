#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/bus/SessionBus.h"
#include "platform/services/Workspace.h"

namespace velmora::linux_platform {

// Each of our programs owns its bundle identifier as a well-known bus name while it
// runs, so the running applications are the owners of well-known names.
class BusWorkspace : public platform::Workspace {
 public:
  explicit BusWorkspace(SessionBus& bus);
  ~BusWorkspace() override;
  BusWorkspace(const BusWorkspace&) = delete;
  BusWorkspace& operator=(const BusWorkspace&) = delete;

  // Empty without a bus or when the bus does not answer.
  std::vector<platform::RunningApplication> runningApplications() override;
  // The program's end is watched on the loop the bus is served by, with or
  // without a bus.
  bool launchApplication(const std::string& path, std::function<void()> whenEnded) override;

 private:
  struct EndWatch;

  SessionBus& bus_;
  std::vector<std::unique_ptr<EndWatch>> endWatches_;
};

}  // namespace velmora::linux_platform
