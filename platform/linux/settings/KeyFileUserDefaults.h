#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/services/UserDefaults.h"

namespace velmora::linux_platform {

// User defaults kept in one key file (see KeyFile): read once when made, then
// answered from memory; every setBool writes that one key into the file as it is
// on disk then, atomically, so that choices made meanwhile by another run of the
// program sharing the file (another session, say) are kept.
//
// What each kind of file reads as:
// - missing: nothing stored;
// - a value that is not a boolean: that key is not stored (its default
//   applies); the line stays until the key is set;
// - lines inih cannot read, comments, sections, other keys: ignored and kept;
// - unreadable (no permission, not a regular file, larger than 1 MiB): nothing
//   stored, and the file is never rewritten while it cannot be read, so nothing
//   in it is lost.
// A value that cannot be written (folder missing and not creatable, read-only,
// disk full) is kept in memory for this run, and so is one that must not be: a
// file in a folder that is not the user's own, behind a link of another user's,
// or in a home of another user's (see FolderTrust). Such a file is still read.
// Each problem is said once on standard error, naming the file and why, until
// another one comes up.
class KeyFileUserDefaults final : public platform::UserDefaults {
 public:
  // Without a path the values last for this run only.
  explicit KeyFileUserDefaults(std::optional<std::filesystem::path> path);

  bool hasObject(std::string_view key) const override;
  bool boolForKey(std::string_view key) const override;
  void setBool(bool value, std::string_view key) override;

 private:
  void save(std::string_view key, bool value);
  void report(const std::string& problem, std::string_view consequence);

  std::optional<std::filesystem::path> path_;
  std::map<std::string, bool, std::less<>> values_;
  std::string lastProblem_;
};

}  // namespace velmora::linux_platform
