#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/UserDefaults.h"

namespace velmora::linux_platform {

// User defaults kept in one key file (see KeyFile): read once when made, then
// answered from memory; every setBool rewrites the file atomically.
//
// What each kind of file reads as:
// - missing: nothing stored;
// - a value that is not a boolean: that key is not stored (its default
//   applies); the line stays until the key is set;
// - lines inih cannot read, comments, sections, other keys: ignored and kept;
// - unreadable (no permission, not a regular file): nothing stored, and the
//   file is never rewritten while it cannot be read, so nothing in it is lost.
// A value that cannot be written (folder missing and not creatable, read-only,
// disk full) is kept in memory for this run and said on standard error.
class KeyFileUserDefaults final : public platform::UserDefaults {
 public:
  // Without a path the values last for this run only.
  explicit KeyFileUserDefaults(std::optional<std::filesystem::path> path);

  bool hasObject(std::string_view key) const override;
  bool boolForKey(std::string_view key) const override;
  void setBool(bool value, std::string_view key) override;

 private:
  void save();

  std::optional<std::filesystem::path> path_;
  std::map<std::string, bool, std::less<>> values_;
  // Values set in this run; each save applies all of them to the file as it is
  // on disk then, so a save that failed earlier is made good by the next one and
  // edits made to the file meanwhile are kept.
  std::map<std::string, bool, std::less<>> setThisRun_;
};

}  // namespace velmora::linux_platform
