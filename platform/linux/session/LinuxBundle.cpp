#include "platform/linux/session/LinuxBundle.h"

#include <system_error>
#include <utility>

#include "platform/linux/session/BundleInfo.h"

namespace velmora::linux_platform {

LinuxBundle::LinuxBundle(std::filesystem::path bundlePath) : path_(std::move(bundlePath)) {}

LinuxBundle LinuxBundle::mainBundle() {
  const auto executable = runningExecutable();
  // Without /proc the bundle is unknown; an empty path has no info file, so no identifier.
  if (executable.empty()) return LinuxBundle({});
  return LinuxBundle(executable.parent_path().parent_path().parent_path());
}

std::filesystem::path LinuxBundle::runningExecutable() {
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : executable;
}

std::optional<std::string> LinuxBundle::bundleIdentifier() const {
  if (path_.empty()) return std::nullopt;
  const auto info = BundleInfo::read(BundleInfo::infoFileOf(path_));
  if (!info || info->identifier.empty()) return std::nullopt;
  return info->identifier;
}

}  // namespace velmora::linux_platform
