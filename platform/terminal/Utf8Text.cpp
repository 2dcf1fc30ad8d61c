#include "platform/terminal/Utf8Text.h"

namespace velmora::terminal {

namespace {
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

int utf8Columns(std::string_view text) {
  int columns = 0;
  for (char c : text)
    if (!isContinuation(c)) ++columns;
  return columns;
}

std::string utf8Prefix(std::string_view text, int columns) {
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(text[i])) continue;
    if (seen == columns) return std::string(text.substr(0, i));
    ++seen;
  }
  return std::string(text);
}

}  // namespace velmora::terminal
