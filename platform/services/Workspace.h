#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// Whether one of the running applications has the bundle identifier `bundleIdentifier`.
bool isRunning(Workspace& workspace, std::string_view bundleIdentifier);

}  // namespace velmora::platform
