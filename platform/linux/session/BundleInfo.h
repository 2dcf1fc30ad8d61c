#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::linux_platform {

// The [Bundle] group of a bundle's Contents/Info.ini: who the program is and
// which file in Contents/MacOS runs it. Absent keys are empty.
struct BundleInfo {
  std::string identifier;
  std::string executable;
  std::string name;

  // Nothing when the file is missing, unreadable or not a well-formed key file.
  static std::optional<BundleInfo> read(const std::filesystem::path& infoFile);
  static std::filesystem::path infoFileOf(const std::filesystem::path& bundlePath);
};

}  // namespace velmora::linux_platform
