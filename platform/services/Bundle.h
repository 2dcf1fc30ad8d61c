#pragma once

#include <filesystem>
#include <functional>
#include <memory>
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

// The bundle at a path, whether or not one is there (its identifier then is none).
using BundleAtPath = std::function<std::unique_ptr<Bundle>(const std::filesystem::path& bundlePath)>;

}  // namespace velmora::platform
