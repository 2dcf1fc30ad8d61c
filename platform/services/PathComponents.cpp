#include "platform/services/PathComponents.h"

namespace velmora::platform {

std::vector<std::string> pathComponents(const std::string& path) {
  std::vector<std::string> components;
  std::string::size_type pos = 0;
  if (!path.empty() && path.front() == '/') {
    components.emplace_back("/");
    pos = 1;
  }
  while (pos < path.size()) {
    auto next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    if (next > pos) components.emplace_back(path, pos, next - pos);
    pos = next + 1;
  }
  return components;
}

std::string pathWithComponents(const std::vector<std::string>& components) {
  std::string path;
  for (const auto& component : components) {
    if (component == "/") {
      path.assign(1, '/');
      continue;
    }
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
  }
  return path;
}

}  // namespace velmora::platform
