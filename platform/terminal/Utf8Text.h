#pragma once

#include <string>
#include <string_view>

namespace velmora::terminal {

// Column counts for UTF-8 labels: one column per code point, which holds for
// the Latin, Greek and Cyrillic titles and the symbols the bar draws.
int utf8Columns(std::string_view text);
// The longest prefix of `text` that fits in `columns`, never cutting a code point.
std::string utf8Prefix(std::string_view text, int columns);

}  // namespace velmora::terminal
