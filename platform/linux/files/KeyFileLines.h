#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::linux_platform {

// What sets one key-file format apart for an edit of its keys.
struct KeyFileRules {
  // The header line of the group whose keys are edited ("[Desktop Entry]"); empty
  // for the keys before the first header, which every file has.
  std::string_view group;
  // Which of a key's lines the format's readers take when the group gives the key
  // more than once: the last, with the others left as they are, or the first,
  // with the others dropped when the key is set (a repeated key is invalid there).
  enum class Repeats { lastCountsOthersStay, firstCountsOthersGo } repeats;
  // Whether a last line without an end stays so, or gets one with any edit.
  bool keepsUnendedLastLine;
};

// The lines of a key file as an editor of its keys keeps them: a line is changed
// only when its key is set, every other one stays byte for byte, and so do the
// byte-order mark at the start and the file's line ends ("\n" or "\r\n").
// Groups start at a line whose first character after blanks is '['.
class KeyFileLines {
 public:
  KeyFileLines(std::string_view text, KeyFileRules rules);

  // The lines without their '\n' (a "\r\n" line keeps its '\r').
  const std::vector<std::string>& lines() const { return lines_; }
  std::string text() const;

  // The lines [begin, end) after the group's header, up to the next group.
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  // Nothing when the file has no such group.
  std::optional<Span> group() const;
  // Where a new key of the group goes: after its last line that is not blank,
  // before the blank lines that part it from the next group.
  std::size_t endOfGroup() const;

  // The group's lines whose key, as `keyOf` reads a line, is `key`, in order.
  std::vector<std::size_t> linesOfKey(std::string_view key,
                                      std::optional<std::string_view> (*keyOf)(std::string_view line)) const;

  // Sets a key to `line`: `keyLines` are the lines the format reads the key from,
  // in order. The one that counts becomes `line`, keeping its end; without any,
  // `line` goes to the end of the group. A file without the group gets it before
  // its first other group.
  void setKey(std::span<const std::size_t> keyLines, std::string line);

  // Puts `line` before line `place` (at the end when it is the number of lines),
  // ending as the file's lines end.
  void insert(std::size_t place, std::string line);
  // Takes the leading characters of line `at` that are in `blanks` off.
  void unindent(std::size_t at, std::string_view blanks);

 private:
  KeyFileRules rules_;
  std::vector<std::string> lines_;
  // A byte-order mark stays at the very start of the file, whatever goes first.
  bool byteOrderMark_ = false;
  // Whether the file's lines end in "\r\n", and whether its last line has an end.
  bool crlf_ = false;
  bool finalNewline_ = true;
};

// A line's text without the blanks around it, nor the '\r' of a "\r\n" line.
std::string_view withoutBlanksAround(std::string_view line);

}  // namespace velmora::linux_platform
