#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/services/Bundle.h"

namespace velmora::fakes {

class FakeBundle : public platform::Bundle {
 public:
  std::filesystem::path path = "/opt/Velmora.app";
  std::optional<std::string> identifier = "org.velmora.Velmora";
  std::filesystem::path resources;  // empty: <path>/Contents/Resources

  std::filesystem::path bundlePath() const override { return path; }
  std::optional<std::string> bundleIdentifier() const override { return identifier; }
  std::filesystem::path resourcePath() const override {
    return resources.empty() ? path / "Contents" / "Resources" : resources;
  }
};

}  // namespace velmora::fakes
