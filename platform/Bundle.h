#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::platform {

// A program's bundle folder: <path>/Contents/{MacOS, Resources, Info.ini, Library/...}.
class Bundle {
 public:
  virtual ~Bundle() = default;
  virtual std::filesystem::path bundlePath() const = 0;
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual std::filesystem::path resourcePath() const = 0;
};

}  // namespace velmora::platform
