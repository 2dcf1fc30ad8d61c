#pragma once

#include <filesystem>
#include <string>

namespace velmora::linux_platform {

// An XDG autostart entry that runs one program, with no arguments.
struct DesktopEntry {
  std::string name;
  std::filesystem::path executable;

  // The file's text, with the values escaped as the Desktop Entry rules require.
  std::string text() const;
  // `argument` as one quoted Exec argument, before string-value escaping.
  static std::string quotedExecArgument(const std::string& argument);
  // The string-value escapes (\\ \n \t \r) every value gets in the file.
  static std::string escapedValue(const std::string& value);
};

}  // namespace velmora::linux_platform
