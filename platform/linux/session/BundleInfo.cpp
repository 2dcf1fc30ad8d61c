#include "platform/linux/session/BundleInfo.h"

#include <ini.h>

#include <string_view>

namespace velmora::linux_platform {

namespace {
int takeBundleKey(void* user, const char* section, const char* key, const char* value) {
  if (std::string_view(section) != "Bundle") return 1;
  auto& info = *static_cast<BundleInfo*>(user);
  const std::string_view k(key);
  if (k == "Identifier")
    info.identifier = value;
  else if (k == "Executable")
    info.executable = value;
  else if (k == "Name")
    info.name = value;
  return 1;
}
}  // namespace

std::optional<BundleInfo> BundleInfo::read(const std::filesystem::path& infoFile) {
  BundleInfo info;
  if (ini_parse(infoFile.c_str(), takeBundleKey, &info) != 0) return std::nullopt;
  return info;
}

std::filesystem::path BundleInfo::infoFileOf(const std::filesystem::path& bundlePath) {
  return bundlePath / "Contents" / "Info.ini";
}

}  // namespace velmora::linux_platform
