// Reads arbitrary key-file text, stores some of the four choices into it and reads
// the result back. Besides crashes and sanitizer reports this catches a lost
// choice: every stored choice must read back as stored, every other boolean key
// must keep its value, and every line the store did not replace must survive in
// its order.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/settings/KeyFile.h"

namespace {

using velmora::linux_platform::KeyFile;

constexpr std::array<std::string_view, 4> choiceKeys{"cpuStatus", "memoryStatus", "diskStatus", "colors"};

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "key file property broken: %s\n", what);
  std::abort();
}

// The lines of a file's text without their ends ("\n" or "\r\n", or a "\r" that
// ends the text); a byte-order mark belongs to the file, not to its first line.
std::vector<std::string> linesOf(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// True when every line of `kept` appears in `text`'s lines in the same order.
bool isSubsequence(const std::vector<std::string>& kept, const std::vector<std::string>& all) {
  std::size_t at = 0;
  for (const auto& line : all)
    if (at < kept.size() && line == kept[at]) ++at;
  return at == kept.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says which choices to store (bit 2i) and as what (bit 2i+1).
  const std::uint8_t plan = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  KeyFile file = KeyFile::parse(text);
  const auto before = file.booleans();
  std::map<std::string, bool, std::less<>> stored;
  for (std::size_t i = 0; i < choiceKeys.size(); ++i) {
    if (!((plan >> (2 * i)) & 1)) continue;
    const bool value = (plan >> (2 * i + 1)) & 1;
    file.setBoolean(choiceKeys[i], value);
    stored[std::string(choiceKeys[i])] = value;
  }
  const std::string rewritten = file.text();
  const KeyFile reread = KeyFile::parse(rewritten);

  for (const auto& [key, value] : stored)
    require(reread.boolean(key) == value, "a stored choice reads back differently");
  for (const auto& [key, value] : before)
    if (!stored.count(key)) require(reread.boolean(key) == value, "a boolean nobody stored changed");

  // Lines the store may replace are those of the keys it set, and indented lines,
  // which the reader takes as the continuation of a key's value; all others stay.
  std::vector<std::string> foreign;
  for (const auto& line : linesOf(text)) {
    const auto first = line.find_first_not_of(" \t\v\f\r");
    bool owned = first != 0;
    for (const auto& [key, value] : stored) owned = owned || std::string_view(line).substr(first).starts_with(key);
    if (!owned) foreign.push_back(line);
  }
  require(isSubsequence(foreign, linesOf(rewritten)), "a line the store does not own was lost or moved");
  // A file of lines keeps its last line's end, or the lack of one.
  const bool hasLines = !text.empty() && text != "\xEF\xBB\xBF";
  if (hasLines && !stored.empty())
    require(text.ends_with('\n') == rewritten.ends_with('\n'), "the file's last line end changed");
  return 0;
}
