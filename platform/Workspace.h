#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

struct RunningApplication {
  std::optional<std::string> bundleIdentifier;
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The applications currently running for the user.
  virtual std::vector<RunningApplication> runningApplications() = 0;
  // Starts the program at `path`; true when it was started.
  virtual bool launchApplication(const std::string& path) = 0;
};

}  // namespace velmora::platform
