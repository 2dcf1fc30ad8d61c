#include "platform/linux/session/DesktopEntry.h"

#include <optional>

#include "platform/linux/files/KeyFileLines.h"

namespace velmora::linux_platform {

namespace {

constexpr std::string_view mainGroup = "[Desktop Entry]";

// The keys of the [Desktop Entry] group count; a key given twice is invalid, so
// its repeats go when it is set, and every line of the file ends with a newline.
constexpr KeyFileRules entryRules{mainGroup, KeyFileRules::Repeats::firstCountsOthersGo, false};

// The key of a `key=value` line (spaces around '=' are not part of it); nothing
// for blank lines, comments and group headers.
std::optional<std::string_view> keyOf(std::string_view line) {
  const auto text = withoutBlanksAround(line);
  if (text.empty() || text.front() == '#' || text.front() == '[') return std::nullopt;
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return withoutBlanksAround(text.substr(0, equals));
}

// A string value as it reads: \s \n \t \r \\ stand for what they escape.
std::string unescapedValue(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    const char c = value[++i];
    text += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return text;
}

// The first argument of an unescaped Exec value by the quoting rules ("%%" is
// a lone '%'); nothing when the quote does not end.
std::optional<std::string> firstArgument(std::string_view command) {
  std::string argument;
  std::size_t i = command.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  const bool quoted = command[i] == '"';
  for (i += quoted ? 1 : 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quoted && c == '"') return argument;
    if (!quoted && c == ' ') break;
    if (quoted && c == '\\' && i + 1 < command.size()) {
      argument += command[++i];
      continue;
    }
    if (c == '%' && i + 1 < command.size() && command[i + 1] == '%') ++i;
    argument += c;
  }
  if (quoted) return std::nullopt;
  return argument;
}

}  // namespace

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

std::vector<std::pair<std::string, std::string>> DesktopEntry::ownedLines() const {
  // Exec is unescaped as a string value first and then split by the quoting rules,
  // so the quoted argument gets the string escapes on top (a backslash becomes four).
  // TryExec makes a session skip the entry once the program is gone.
  return {{"Type", "Type=Application"},
          {"Version", "Version=1.4"},
          {"Name", "Name=" + escapedValue(name)},
          {"Exec", "Exec=" + escapedValue(quotedExecArgument(executable.string()))},
          {"TryExec", "TryExec=" + escapedValue(executable.string())},
          {"NoDisplay", "NoDisplay=true"}};
}

std::string DesktopEntry::text() const {
  std::string text = std::string(mainGroup) + "\n";
  for (const auto& [key, line] : ownedLines()) text += line + "\n";
  return text;
}

std::optional<std::string> DesktopEntry::programOf(std::string_view text) {
  const KeyFileLines entry(text, entryRules);
  const auto exec = entry.linesOfKey("Exec", keyOf);
  if (exec.empty()) return std::nullopt;
  const std::string_view line = entry.lines()[exec.front()];
  return firstArgument(unescapedValue(withoutBlanksAround(line.substr(line.find('=') + 1))));
}

std::string DesktopEntry::updated(std::string_view existing) const {
  // The first line of each key we own takes our value; keys the group lacks follow
  // its last line, and a file without the group gets it before any other group.
  KeyFileLines entry(existing, entryRules);
  for (auto& [key, line] : ownedLines()) entry.setKey(entry.linesOfKey(key, keyOf), std::move(line));
  return entry.text();
}

}  // namespace velmora::linux_platform
