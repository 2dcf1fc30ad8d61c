#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/EnvironmentVariable.h"

namespace velmora::testing {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A temporary HOME with its XDG folders, set in this process's environment for
// its lifetime (children inherit it); the previous values come back at the end.
class TempHome {
 public:
  TempHome();
  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path configHome() const { return dir_.path() / ".config"; }

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<EnvironmentVariable>> variables_;
};

}  // namespace velmora::testing
