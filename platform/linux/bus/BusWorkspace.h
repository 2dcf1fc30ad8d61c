#pragma once

#include <string>
#include <vector>

#include "platform/services/Workspace.h"
#include "platform/linux/bus/SessionBus.h"

namespace velmora::linux_platform {

// Each of our programs owns its bundle identifier as a well-known bus name while it
// runs, so the running applications are the owners of well-known names.
class BusWorkspace : public platform::Workspace {
 public:
  explicit BusWorkspace(SessionBus& bus) : bus_(bus) {}

  // Empty without a bus or when the bus does not answer.
  std::vector<platform::RunningApplication> runningApplications() override;
  bool launchApplication(const std::string& path) override;

 private:
  SessionBus& bus_;
};

}  // namespace velmora::linux_platform
