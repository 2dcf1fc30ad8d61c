#include "platform/linux/settings/KeyFile.h"

#include <ini.h>
#include <strings.h>

#include <algorithm>

#include "platform/linux/files/TextLines.h"

namespace velmora::linux_platform {

namespace {

// Feeds inih one stored line at a time, so each entry it reports can be tied
// to the line it came from.
struct LineFeed {
  const std::vector<std::string>& lines;
  std::size_t next = 0;
  std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, std::size_t, std::less<>> lineOf;
};

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

char* feedLine(char* buffer, int size, void* stream) {
  auto& feed = *static_cast<LineFeed*>(stream);
  // inih drops a byte-order mark at the start of its first line. The file's own
  // mark is gone already, so the first line gets one to drop: a second mark that
  // starts the text stays part of that line, as it does on every later read.
  const std::string_view mark = feed.next == 0 ? byteOrderMark : std::string_view();
  if (feed.next == feed.lines.size() || size < static_cast<int>(mark.size()) + 2) return nullptr;
  // A line longer than inih's buffer would be cut, and the cut line read as
  // something it does not say; it goes in as a comment, read as nothing.
  std::string_view line = feed.lines[feed.next++];
  if (line.size() > static_cast<std::size_t>(size) - mark.size() - 2) line = ";";
  char* at = std::copy(mark.begin(), mark.end(), buffer);
  at = std::copy(line.begin(), line.end(), at);
  at[0] = '\n';
  at[1] = '\0';
  return buffer;
}

int onEntry(void* user, const char* section, const char* name, const char* value) {
  auto& feed = *static_cast<LineFeed*>(user);
  // Keys inside sections belong to somebody else.
  if (*section != '\0') return 1;
  feed.values[name] = value;
  feed.lineOf[name] = feed.next - 1;
  return 1;
}

std::optional<bool> parseBoolean(const std::string& text) {
  for (const char* yes : {"true", "yes", "on", "1"})
    if (strcasecmp(text.c_str(), yes) == 0) return true;
  for (const char* no : {"false", "no", "off", "0"})
    if (strcasecmp(text.c_str(), no) == 0) return false;
  return std::nullopt;
}

bool isSectionHeader(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '[';
}

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

KeyFile KeyFile::parse(std::string_view text) {
  KeyFile file;
  if (text.starts_with(byteOrderMark)) {
    file.byteOrderMark_ = true;
    text.remove_prefix(byteOrderMark.size());
  }
  file.lines_ = linesOf(text);
  // Line ends stay as the file has them: "\r\n" when its first line ends so, and
  // no newline after the last line when it has none.
  file.finalNewline_ = text.empty() || text.ends_with('\n');
  file.crlf_ =
      !file.lines_.empty() && file.lines_.front().ends_with('\r') && (file.lines_.size() > 1 || file.finalNewline_);

  LineFeed feed{file.lines_, 0, {}, {}};
  // Malformed lines are reported by inih's result and simply stay foreign.
  ini_parse_stream(feedLine, &feed, onEntry, &feed);
  for (auto& [name, value] : feed.values) file.entries_[name] = Entry{feed.lineOf[name], std::move(value)};

  const auto header = std::find_if(file.lines_.begin(), file.lines_.end(), isSectionHeader);
  auto insertAt = header;
  if (header != file.lines_.end())
    while (insertAt != file.lines_.begin() && isBlank(*(insertAt - 1))) --insertAt;
  file.insertAt_ = static_cast<std::size_t>(insertAt - file.lines_.begin());
  return file;
}

std::optional<bool> KeyFile::boolean(std::string_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? std::nullopt : parseBoolean(it->second.value);
}

std::map<std::string, bool, std::less<>> KeyFile::booleans() const {
  std::map<std::string, bool, std::less<>> result;
  for (const auto& [key, entry] : entries_)
    if (const auto value = parseBoolean(entry.value)) result.emplace(key, *value);
  return result;
}

void KeyFile::setBoolean(std::string_view key, bool value) {
  std::string line = std::string(key) + "=" + (value ? "true" : "false");
  if (const auto it = entries_.find(key); it != entries_.end()) {
    std::string& replaced = lines_[it->second.line];
    if (replaced.ends_with('\r')) line += '\r';
    replaced = std::move(line);
    it->second.value = value ? "true" : "false";
    return;
  }
  // A new line can change how the reader takes its neighbours (an indented line
  // after it continues its value; an odd header line may or may not open a
  // section). So the line goes where the result reads back as meant: the new
  // choice as set and every other boolean as it was; before the first section
  // when that works, else at the first place that does. Where an indented line
  // would continue the new value everywhere (an indented header at the top, say),
  // that line loses its indentation, which it only had by accident.
  const auto others = booleans();
  const auto readsBackAsMeant = [&](const KeyFile& candidate) {
    auto values = candidate.booleans();
    const auto stored = values.find(key);
    if (stored == values.end() || stored->second != value) return false;
    values.erase(stored);
    return values == others;
  };
  std::vector<std::size_t> places{insertAt_};
  for (std::size_t place = 0; place <= lines_.size(); ++place)
    if (place != insertAt_) places.push_back(place);
  for (const bool unindentNext : {false, true}) {
    for (const std::size_t place : places) {
      KeyFile candidate = *this;
      auto& lines = candidate.lines_;
      if (unindentNext) {
        if (place == lines.size()) continue;
        auto& next = lines[place];
        // The reader skips every ASCII white-space character at a line's start.
        const auto first = next.find_first_not_of(" \t\v\f\r");
        if (first == 0 || first == std::string::npos) continue;
        next.erase(0, first);
      }
      candidate.insertLine(place, line);
      candidate = parse(candidate.text());
      if (readsBackAsMeant(candidate)) {
        *this = std::move(candidate);
        return;
      }
    }
  }
}

void KeyFile::insertLine(std::size_t place, std::string line) {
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

std::string KeyFile::text() const {
  std::string result = byteOrderMark_ ? std::string(byteOrderMark) : std::string();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    result += lines_[i];
    if (i + 1 < lines_.size() || finalNewline_) result += '\n';
  }
  return result;
}

}  // namespace velmora::linux_platform
