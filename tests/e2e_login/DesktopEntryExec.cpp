#include "tests/e2e_login/DesktopEntryExec.h"

#include <sstream>
#include <string_view>

namespace velmora::testing {

namespace {

constexpr std::string_view reservedOutsideQuotes = "\t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view escapableInQuotes = "\"`$\\";

std::optional<std::string> unescapeStringValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::vector<std::string>> splitExec(const std::string& exec) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < exec.size()) {
    if (exec[i] == ' ') {
      ++i;
      continue;
    }
    std::string argument;
    bool onlyFieldCodes = true;
    if (exec[i] == '"') {
      onlyFieldCodes = false;
      for (++i;; ++i) {
        if (i == exec.size()) return std::nullopt;  // unterminated quote
        const char c = exec[i];
        if (c == '"') break;
        if (c == '\\') {
          if (++i == exec.size() || escapableInQuotes.find(exec[i]) == std::string_view::npos) return std::nullopt;
          argument += exec[i];
        } else if (c == '%') {
          // Field codes are not allowed inside quotes; only the literal %% is.
          if (++i == exec.size() || exec[i] != '%') return std::nullopt;
          argument += '%';
        } else if (escapableInQuotes.find(c) != std::string_view::npos) {
          return std::nullopt;
        } else {
          argument += c;
        }
      }
      ++i;
      if (i < exec.size() && exec[i] != ' ') return std::nullopt;  // a quote covers a whole argument
    } else {
      for (; i < exec.size() && exec[i] != ' '; ++i) {
        const char c = exec[i];
        if (reservedOutsideQuotes.find(c) != std::string_view::npos) return std::nullopt;
        if (c == '%') {
          if (++i == exec.size()) return std::nullopt;
          if (exec[i] == '%') {
            argument += '%';
            onlyFieldCodes = false;
          }
          // Any other field code expands to nothing: no files or URLs are passed.
        } else {
          argument += c;
          onlyFieldCodes = false;
        }
      }
    }
    if (!onlyFieldCodes) arguments.push_back(argument);
  }
  if (arguments.empty()) return std::nullopt;
  return arguments;
}

std::optional<std::vector<std::string>> execArguments(const std::string& desktopEntryText) {
  std::istringstream lines(desktopEntryText);
  std::string line;
  bool inMainGroup = false;
  while (std::getline(lines, line)) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      inMainGroup = text == "[Desktop Entry]";
      continue;
    }
    const auto equals = text.find('=');
    if (!inMainGroup || equals == std::string_view::npos || trimmed(text.substr(0, equals)) != "Exec") continue;
    const auto value = unescapeStringValue(trimmed(text.substr(equals + 1)));
    if (!value) return std::nullopt;
    return splitExec(*value);
  }
  return std::nullopt;
}

}  // namespace velmora::testing
