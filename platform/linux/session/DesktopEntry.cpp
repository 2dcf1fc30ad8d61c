#include "platform/linux/session/DesktopEntry.h"

#include <algorithm>
#include <optional>

#include "platform/linux/files/TextLines.h"

namespace velmora::linux_platform {

namespace {

constexpr std::string_view mainGroup = "[Desktop Entry]";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::string_view withoutOuterBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isGroupHeader(std::string_view line) { return withoutOuterBlanks(line).starts_with('['); }

// The key of a `key=value` line (spaces around '=' are not part of it); nothing
// for blank lines, comments and group headers.
std::optional<std::string_view> keyOf(std::string_view line) {
  const auto text = withoutOuterBlanks(line);
  if (text.empty() || text.front() == '#' || text.front() == '[') return std::nullopt;
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return withoutOuterBlanks(text.substr(0, equals));
}

bool isMainGroupHeader(const std::string& line) { return withoutOuterBlanks(line) == mainGroup; }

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

// The lines of a [Desktop Entry] group with our keys set: the first line of each
// key we own takes our value and its repeats go (a key given twice is invalid);
// keys the group lacks follow its last line, before the blank lines that part it
// from the next group. Every other line stays as it is.
std::vector<std::string> withOwnedKeys(const std::vector<std::string>& group,
                                       const std::vector<std::pair<std::string, std::string>>& owned) {
  std::vector<std::string> result;
  std::vector<bool> seen(owned.size(), false);
  for (const auto& line : group) {
    const auto key = keyOf(line);
    const auto own =
        key ? std::find_if(owned.begin(), owned.end(), [&](const auto& o) { return o.first == *key; }) : owned.end();
    if (own == owned.end()) {
      result.push_back(line);
      continue;
    }
    const auto index = static_cast<std::size_t>(own - owned.begin());
    if (!seen[index]) result.push_back(own->second);
    seen[index] = true;
  }
  auto lastLine = result.end();
  while (lastLine != result.begin() && withoutOuterBlanks(*(lastLine - 1)).empty()) --lastLine;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < owned.size(); ++i)
    if (!seen[i]) missing.push_back(owned[i].second);
  result.insert(lastLine, missing.begin(), missing.end());
  return result;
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
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  const auto lines = linesOf(text);
  const auto header = std::find_if(lines.begin(), lines.end(), isMainGroupHeader);
  if (header == lines.end()) return std::nullopt;
  for (auto line = header + 1; line != lines.end() && !isGroupHeader(*line); ++line) {
    if (keyOf(*line) != "Exec") continue;
    const auto value = withoutOuterBlanks(std::string_view(*line).substr(line->find('=') + 1));
    return firstArgument(unescapedValue(value));
  }
  return std::nullopt;
}

std::string DesktopEntry::updated(std::string_view existing) const {
  // A byte-order mark stays where it is, before the first line, whatever that is.
  const bool marked = existing.starts_with(byteOrderMark);
  if (marked) existing.remove_prefix(byteOrderMark.size());
  auto lines = linesOf(existing);
  const auto owned = ownedLines();
  const auto header = std::find_if(lines.begin(), lines.end(), isMainGroupHeader);
  if (header == lines.end()) {
    // Not an entry a session would run: our group goes before any other.
    std::vector<std::string> group{std::string(mainGroup)};
    for (const auto& [key, line] : owned) group.push_back(line);
    lines.insert(std::find_if(lines.begin(), lines.end(), isGroupHeader), group.begin(), group.end());
  } else {
    const auto groupEnd = std::find_if(header + 1, lines.end(), isGroupHeader);
    const auto group = withOwnedKeys({header + 1, groupEnd}, owned);
    const auto at = lines.erase(header + 1, groupEnd);
    lines.insert(at, group.begin(), group.end());
  }
  std::string text = marked ? std::string(byteOrderMark) : std::string();
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace velmora::linux_platform
