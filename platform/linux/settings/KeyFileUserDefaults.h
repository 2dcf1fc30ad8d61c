#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/UserDefaults.h"

namespace velmora::linux_platform {

// User defaults kept in one key file (see KeyFile): read once when made, then
// answered from memory; every setBool writes that one key into the file as it is
// on disk then, atomically and under the lock every writer takes (see
// updateTextFile), so that choices made meanwhile by another run of the program
// sharing the file (another session, say) are kept, even at the same moment.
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
//
// Writes can go in turns: given a way to have flush() called soon (at the end
// of the loop's turn), the keys set until then go to the file in one write.
class KeyFileUserDefaults final : public platform::UserDefaults {
 public:
  // Without a path the values last for this run only.
  explicit KeyFileUserDefaults(std::optional<std::filesystem::path> path);
  // Writes what is still to be written.
  ~KeyFileUserDefaults() override;
  KeyFileUserDefaults(const KeyFileUserDefaults&) = delete;
  KeyFileUserDefaults& operator=(const KeyFileUserDefaults&) = delete;

  bool hasObject(std::string_view key) const override;
  bool boolForKey(std::string_view key) const override;
  void setBool(bool value, std::string_view key) override;

  // From now on a set key is written when flush() is next called, and
  // `scheduleFlush` is called at the first set after each flush. Empty: each set
  // is written at once again, after what is still to be written.
  void writeInTurns(std::function<void()> scheduleFlush);
  // Writes the keys set since the last write, all at once.
  void flush();

 private:
  void report(const std::string& problem, std::string_view consequence);

  std::optional<std::filesystem::path> path_;
  std::map<std::string, bool, std::less<>> values_;
  // Keys set and not yet written, in the order they were first set.
  std::vector<std::pair<std::string, bool>> unwritten_;
  std::function<void()> scheduleFlush_;
  std::string lastProblem_;
};

}  // namespace velmora::linux_platform
