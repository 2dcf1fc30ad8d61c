#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/services/Bundle.h"

namespace velmora::linux_platform {

// A bundle folder on disk; the identifier is read from its info file on each ask,
// so it reflects the bundle as it is now.
class LinuxBundle : public platform::Bundle {
 public:
  explicit LinuxBundle(std::filesystem::path bundlePath);
  // The bundle of the running executable, <bundle>/Contents/MacOS/<name>.
  static LinuxBundle mainBundle();
  // The running executable's path; empty when /proc cannot tell.
  static std::filesystem::path runningExecutable();

  std::filesystem::path bundlePath() const override { return path_; }
  std::optional<std::string> bundleIdentifier() const override;
  std::filesystem::path resourcePath() const override { return path_ / "Contents" / "Resources"; }

 private:
  std::filesystem::path path_;
};

}  // namespace velmora::linux_platform
