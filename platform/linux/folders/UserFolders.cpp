#include "platform/linux/folders/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace velmora::linux_platform {

namespace {

std::optional<std::filesystem::path> absolute(const char* value) {
  if (!value || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeFromPasswordDatabase() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  return absolute(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> homeFolder() {
  if (auto home = absolute(std::getenv("HOME"))) return home;
  return homeFromPasswordDatabase();
}

std::optional<std::filesystem::path> configFolder() {
  if (auto folder = absolute(std::getenv("XDG_CONFIG_HOME"))) return folder;
  auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / ".config";
}

std::optional<std::filesystem::path> runtimeFolder() {
  auto folder = absolute(std::getenv("XDG_RUNTIME_DIR"));
  std::error_code ec;
  if (!folder || !std::filesystem::is_directory(*folder, ec)) return std::nullopt;
  return folder;
}

}  // namespace velmora::linux_platform
