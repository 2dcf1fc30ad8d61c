#include "launcher/MainProgramPath.h"

#include "platform/services/PathComponents.h"

namespace velmora::launcher {

namespace {
constexpr std::size_t componentsRemoved = 3;
}

std::optional<std::string> mainProgramPath(const std::string& launcherBundlePath) {
  auto components = platform::pathComponents(launcherBundlePath);
  if (components.size() < componentsRemoved) return std::nullopt;
  components.resize(components.size() - componentsRemoved);
  // A relative result would be resolved against whatever folder the launcher
  // was started in, so only a path that keeps its root is ever launched.
  if (components.empty() || components.front() != "/") return std::nullopt;
  components.emplace_back("MacOS");
  components.emplace_back("Velmora");
  return platform::pathWithComponents(components);
}

}  // namespace velmora::launcher
