#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmora::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders made read-only by a test must become writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
  const std::pair<const char*, std::filesystem::path> vars[] = {
      {"HOME", dir_.path()},
      {"XDG_CONFIG_HOME", dir_.path() / ".config"},
      {"XDG_DATA_HOME", dir_.path() / ".local/share"},
      {"XDG_CACHE_HOME", dir_.path() / ".cache"},
      {"XDG_STATE_HOME", dir_.path() / ".local/state"},
      {"XDG_RUNTIME_DIR", dir_.path() / "runtime"},
  };
  for (const auto& [name, value] : vars) {
    std::filesystem::create_directories(value);
    variables_.push_back(std::make_unique<EnvironmentVariable>(name, value.c_str()));
  }
  std::filesystem::permissions(dir_.path() / "runtime", std::filesystem::perms::owner_all);
}

}  // namespace velmora::testing
