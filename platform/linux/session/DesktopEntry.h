#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::linux_platform {

// An XDG autostart entry that runs one program, with no arguments.
struct DesktopEntry {
  std::string name;
  std::filesystem::path executable;

  // A new entry's text, with the values escaped as the Desktop Entry rules require.
  std::string text() const;
  // `existing` with the keys this entry owns set to its values in the
  // [Desktop Entry] group, and every other line kept as it was: the user's
  // Hidden=true, a desktop's X-GNOME-Autostart-enabled=false, translations,
  // comments and other groups.
  std::string updated(std::string_view existing) const;

  // The program an entry's text runs: the first argument of the Exec key of its
  // [Desktop Entry] group, as a session reads it. Nothing without one.
  static std::optional<std::string> programOf(std::string_view text);

  // `argument` as one quoted Exec argument, before string-value escaping.
  static std::string quotedExecArgument(const std::string& argument);
  // The string-value escapes (\\ \n \t \r) every value gets in the file.
  static std::string escapedValue(const std::string& value);

 private:
  // The keys written by us, in the order a new entry has them, as file lines.
  std::vector<std::pair<std::string, std::string>> ownedLines() const;
};

}  // namespace velmora::linux_platform
