#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "tests/fakes/FakeBundle.h"
#include "tests/support/TempDir.h"

namespace velmora::testing {

// A bundle whose resources are a fresh folder that a test writes files into.
class ResourceFolder {
 public:
  ResourceFolder() { bundle.resources = dir_.path(); }

  void write(std::string_view fileName, std::string_view text) const {
    std::ofstream(dir_.path() / fileName, std::ios::binary) << text;
  }
  const std::filesystem::path& path() const { return dir_.path(); }

  fakes::FakeBundle bundle;

 private:
  TempDir dir_;
};

}  // namespace velmora::testing
