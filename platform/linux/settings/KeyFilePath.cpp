#include "platform/linux/settings/KeyFilePath.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora::linux_platform {

namespace {

std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      *found->pw_dir != '/')
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

bool isPlainIdentifier(std::string_view identifier) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  return !identifier.empty() && identifier.front() != '.' && std::all_of(identifier.begin(), identifier.end(), allowed);
}

}  // namespace

std::optional<std::filesystem::path> userConfigFolder() {
  if (auto folder = absoluteFromEnvironment("XDG_CONFIG_HOME")) return folder;
  auto home = absoluteFromEnvironment("HOME");
  if (!home) home = homeFromPasswordDatabase();
  if (!home) return std::nullopt;
  return *home / ".config";
}

std::optional<std::filesystem::path> keyFilePath(std::string_view identifier) {
  if (!isPlainIdentifier(identifier)) return std::nullopt;
  auto folder = userConfigFolder();
  if (!folder) return std::nullopt;
  return *folder / (std::string(identifier) + ".conf");
}

}  // namespace velmora::linux_platform
