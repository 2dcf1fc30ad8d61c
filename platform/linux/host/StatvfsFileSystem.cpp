#include "platform/linux/host/StatvfsFileSystem.h"

#include <sys/statvfs.h>

#include <limits>

#include "platform/linux/folders/UserFolders.h"

namespace velmora::linux_platform {

namespace {

// Block count times block size, saturated at the largest signed size.
std::int64_t bytes(std::uint64_t blocks, std::uint64_t blockSize) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(blocks, blockSize, &product) || product > std::numeric_limits<std::int64_t>::max())
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(product);
}

}  // namespace

std::string StatvfsFileSystem::homeDirectory() {
  const auto home = homeFolder();
  return home ? home->string() : std::string();
}

std::optional<platform::FileSystemAttributes> StatvfsFileSystem::attributesOfFileSystem(const std::string& path) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return platform::FileSystemAttributes{bytes(info.f_blocks, info.f_frsize), bytes(info.f_bavail, info.f_frsize)};
}

}  // namespace velmora::linux_platform
