#include "platform/linux/settings/KeyFilePath.h"

#include <algorithm>
#include <string>

#include "platform/linux/folders/UserFolders.h"

namespace velmora::linux_platform {

bool isPlainIdentifier(std::string_view identifier) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  return !identifier.empty() && identifier.front() != '.' && std::all_of(identifier.begin(), identifier.end(), allowed);
}

std::optional<std::filesystem::path> keyFilePath(std::string_view identifier) {
  if (!isPlainIdentifier(identifier)) return std::nullopt;
  auto folder = configFolder();
  if (!folder) return std::nullopt;
  return *folder / (std::string(identifier) + ".conf");
}

}  // namespace velmora::linux_platform
