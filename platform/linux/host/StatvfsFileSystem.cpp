#include "platform/linux/host/StatvfsFileSystem.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <vector>

namespace velmora::linux_platform {

namespace {

// Block count times block size, saturated at the largest signed size.
std::int64_t bytes(std::uint64_t blocks, std::uint64_t blockSize) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(blocks, blockSize, &product) || product > std::numeric_limits<std::int64_t>::max())
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(product);
}

std::string homeFromPasswordDatabase() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
  return found->pw_dir;
}

}  // namespace

std::string StatvfsFileSystem::homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return homeFromPasswordDatabase();
}

std::optional<platform::FileSystemAttributes> StatvfsFileSystem::attributesOfFileSystem(const std::string& path) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return platform::FileSystemAttributes{bytes(info.f_blocks, info.f_frsize), bytes(info.f_bavail, info.f_frsize)};
}

}  // namespace velmora::linux_platform
