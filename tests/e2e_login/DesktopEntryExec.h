#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

// The command a desktop runs for a desktop entry: the Exec key of its
// [Desktop Entry] group, unescaped as a string value and split into arguments by
// the Exec quoting rules, with field codes dropped (no files are passed). Nothing
// when the key is missing or breaks the rules.
std::optional<std::vector<std::string>> execArguments(const std::string& desktopEntryText);

// The Exec value, already unescaped as a string value, split into arguments.
std::optional<std::vector<std::string>> splitExec(const std::string& exec);

}  // namespace velmora::testing
