#include "platform/services/Workspace.h"

#include <algorithm>

namespace velmora::platform {

bool isRunning(Workspace& workspace, std::string_view bundleIdentifier) {
  const auto running = workspace.runningApplications();
  return std::any_of(running.begin(), running.end(), [bundleIdentifier](const RunningApplication& application) {
    return application.bundleIdentifier && *application.bundleIdentifier == bundleIdentifier;
  });
}

}  // namespace velmora::platform
