#include "platform/linux/session/DesktopEntry.h"

namespace velmora::linux_platform {

std::string DesktopEntry::quotedExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // A lone % would start a field code that the session replaces.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + '"';
}

std::string DesktopEntry::escapedValue(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string DesktopEntry::text() const {
  // Exec is unescaped as a string value first and then split by the quoting rules,
  // so the quoted argument gets the string escapes on top (a backslash becomes four).
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + escapedValue(name) + "\n"
         "Exec=" + escapedValue(quotedExecArgument(executable.string())) + "\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace velmora::linux_platform
