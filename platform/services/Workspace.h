#pragma once

#include <functional>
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
  // Starts the program at `path`; true when it was started. `whenEnded` runs on
  // the main loop once the started program has ended, whatever ended it.
  virtual bool launchApplication(const std::string& path, std::function<void()> whenEnded) = 0;
};

// Whether one of the running applications has the bundle identifier `bundleIdentifier`.
bool isRunning(Workspace& workspace, std::string_view bundleIdentifier);

}  // namespace velmora::platform
