#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/files/KeyFileLines.h"

namespace velmora::linux_platform {

// The text of a settings key file: `key=value` lines before any section. Every
// line keeps its place and its text unless its key is set, so comments, unknown
// keys, sections and lines the parser cannot read survive a rewrite unchanged, and
// so do the file's line ends. A line too long for inih's buffer is never read.
class KeyFile {
 public:
  // Reads `text` with inih. A key given more than once counts with its last line.
  static KeyFile parse(std::string_view text);

  // The boolean under `key`: true/false, yes/no, on/off or 1/0 in any case.
  // Nothing when the key is absent or holds anything else.
  std::optional<bool> boolean(std::string_view key) const;
  // Every key that holds a boolean.
  std::map<std::string, bool, std::less<>> booleans() const;

  // Replaces the key's line in place, or adds one where the result reads back as set
  // with every other boolean unchanged (before the first section when that works).
  // Linear in the file's size, whatever its shape.
  void setBoolean(std::string_view key, bool value);

  std::string text() const;

 private:
  explicit KeyFile(std::string_view text);

  // Takes the indentation off the lines from `from` to the first key line.
  void unindentUpToTheFirstKey(std::size_t from);

  struct Entry {
    std::size_t line;
    std::string value;
  };
  KeyFileLines lines_;
  std::map<std::string, Entry, std::less<>> entries_;
  // The first line read as a key, in any section; the number of lines when none is.
  std::size_t firstKeyLine_ = 0;
};

}  // namespace velmora::linux_platform
