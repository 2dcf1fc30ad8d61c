#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Puts a line of the program's own before line `place` (at the end when it is
  // the number of lines), ending as the file's lines end.
  void insertLine(std::size_t place, std::string line);
  // Takes the indentation off the lines from `from` to the first key line.
  void unindentUpToTheFirstKey(std::size_t from);

  struct Entry {
    std::size_t line;
    std::string value;
  };
  std::vector<std::string> lines_;
  std::map<std::string, Entry, std::less<>> entries_;
  // Where a new key goes: before the first section header, else at the end.
  std::size_t insertAt_ = 0;
  // The first line read as a key, in any section; the number of lines when none is.
  std::size_t firstKeyLine_ = 0;
  // A byte-order mark stays at the very start of the file, whatever goes first.
  bool byteOrderMark_ = false;
  // Whether the file's lines end in "\r\n", and whether its last line has an end.
  bool crlf_ = false;
  bool finalNewline_ = true;
};

}  // namespace velmora::linux_platform
