#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

// "/a/b/c" -> {"/", "a", "b", "c"}; the root is a component of its own.
std::vector<std::string> pathComponents(const std::string& path);
// The reverse of pathComponents.
std::string pathWithComponents(const std::vector<std::string>& components);

}  // namespace velmora::platform
