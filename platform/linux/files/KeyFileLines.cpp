#include "platform/linux/files/KeyFileLines.h"

#include <algorithm>

#include "platform/linux/files/TextLines.h"

namespace velmora::linux_platform {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isHeader(std::string_view line) { return withoutBlanksAround(line).starts_with('['); }

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

std::string_view withoutBlanksAround(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  line.remove_prefix(first);
  return line.substr(0, line.find_last_not_of(" \t\r") + 1);
}

KeyFileLines::KeyFileLines(std::string_view text, KeyFileRules rules) : rules_(rules) {
  if (text.starts_with(byteOrderMark)) {
    byteOrderMark_ = true;
    text.remove_prefix(byteOrderMark.size());
  }
  lines_ = linesOf(text);
  // Line ends stay as the file has them: "\r\n" when its first line ends so, and
  // no newline after the last line when it has none and the format keeps that.
  const bool finalNewline = text.empty() || text.ends_with('\n');
  crlf_ = !lines_.empty() && lines_.front().ends_with('\r') && (lines_.size() > 1 || finalNewline);
  finalNewline_ = finalNewline || !rules_.keepsUnendedLastLine;
}

std::string KeyFileLines::text() const {
  std::string result = byteOrderMark_ ? std::string(byteOrderMark) : std::string();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    result += lines_[i];
    if (i + 1 < lines_.size() || finalNewline_) result += '\n';
  }
  return result;
}

std::optional<KeyFileLines::Span> KeyFileLines::group() const {
  const auto nextHeader = [&](auto from) { return std::find_if(from, lines_.end(), isHeader); };
  auto header = lines_.begin();
  if (!rules_.group.empty()) {
    header = std::find_if(lines_.begin(), lines_.end(),
                          [&](const std::string& line) { return withoutBlanksAround(line) == rules_.group; });
    if (header == lines_.end()) return std::nullopt;
    ++header;
  }
  return Span{static_cast<std::size_t>(header - lines_.begin()),
              static_cast<std::size_t>(nextHeader(header) - lines_.begin())};
}

std::size_t KeyFileLines::endOfGroup() const {
  const Span span = group().value_or(Span{lines_.size(), lines_.size()});
  std::size_t end = span.end;
  while (end > span.begin && isBlank(lines_[end - 1])) --end;
  return end;
}

std::vector<std::size_t> KeyFileLines::linesOfKey(std::string_view key,
                                                  std::optional<std::string_view> (*keyOf)(std::string_view)) const {
  std::vector<std::size_t> found;
  if (const auto span = group())
    for (std::size_t i = span->begin; i < span->end; ++i)
      if (keyOf(lines_[i]) == key) found.push_back(i);
  return found;
}

void KeyFileLines::setKey(std::span<const std::size_t> keyLines, std::string line) {
  if (keyLines.empty()) {
    if (!group())
      insert(static_cast<std::size_t>(std::find_if(lines_.begin(), lines_.end(), isHeader) - lines_.begin()),
             std::string(rules_.group));
    insert(endOfGroup(), std::move(line));
    return;
  }
  const bool lastCounts = rules_.repeats == KeyFileRules::Repeats::lastCountsOthersStay;
  std::string& counted = lines_[lastCounts ? keyLines.back() : keyLines.front()];
  if (counted.ends_with('\r')) line += '\r';
  counted = std::move(line);
  if (lastCounts) return;
  for (auto repeat = keyLines.rbegin(); repeat + 1 != keyLines.rend(); ++repeat)
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*repeat));
}

void KeyFileLines::insert(std::size_t place, std::string line) {
  const bool last = place == lines_.size();
  // A new last line of a file without a final newline goes without one, and the
  // line before it now ends as the file's lines do.
  if (last && !finalNewline_ && !lines_.empty()) {
    if (crlf_ && !lines_.back().ends_with('\r')) lines_.back() += '\r';
  } else if (crlf_) {
    line += '\r';
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(place), std::move(line));
}

void KeyFileLines::unindent(std::size_t at, std::string_view blanks) {
  auto& line = lines_[at];
  line.erase(0, std::min(line.find_first_not_of(blanks), line.size()));
}

}  // namespace velmora::linux_platform
