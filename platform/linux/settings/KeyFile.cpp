#include "platform/linux/settings/KeyFile.h"

#include <ini.h>
#include <strings.h>

#include <algorithm>

namespace velmora::linux_platform {

namespace {

// Feeds inih one stored line at a time, so each entry it reports can be tied
// to the line it came from.
struct LineFeed {
  const std::vector<std::string>& lines;
  std::size_t next = 0;
  std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, std::size_t, std::less<>> lineOf;
  // The first line the reader took as a key, in any section.
  std::optional<std::size_t> firstKeyLine;
};

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The reader takes a key's last line, and the keys that count are those before
// the first section; a file may end without a newline and keeps doing so.
constexpr KeyFileRules settingsRules{"", KeyFileRules::Repeats::lastCountsOthersStay, true};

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
  if (!feed.firstKeyLine) feed.firstKeyLine = feed.next - 1;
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

// The reader skips every ASCII white-space character at a line's start.
constexpr const char* leadingSpace = " \t\v\f\r";

// An indented line the reader would take as the continuation of the key line
// before it; comments and blank lines never are.
bool continuesAKey(const std::string& line) {
  const auto first = line.find_first_not_of(leadingSpace);
  return first != 0 && first != std::string::npos && line[first] != ';' && line[first] != '#';
}

}  // namespace

KeyFile::KeyFile(std::string_view text) : lines_(text, settingsRules) {
  LineFeed feed{lines_.lines(), 0, {}, {}, std::nullopt};
  // Malformed lines are reported by inih's result and simply stay foreign.
  ini_parse_stream(feedLine, &feed, onEntry, &feed);
  firstKeyLine_ = feed.firstKeyLine.value_or(lines_.lines().size());
  for (auto& [name, value] : feed.values) entries_[name] = Entry{feed.lineOf[name], std::move(value)};
}

KeyFile KeyFile::parse(std::string_view text) { return KeyFile(text); }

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
    const std::size_t read = it->second.line;
    lines_.setKey({&read, 1}, std::move(line));
    it->second.value = value ? "true" : "false";
    return;
  }
  // A new line can change how the reader takes its neighbours: an indented line
  // after it continues its value, and so does one after blank lines, comments,
  // malformed lines and headers without their ']'. So the line goes where the
  // result reads back as meant (the new choice as set, every other boolean as it
  // was), trying a few places, each checked by reading the whole result once, so
  // a write is linear in the file whatever its shape: before the first section,
  // then at the top, then at the end.
  const auto others = booleans();
  const auto readsBackAsMeant = [&](const KeyFile& candidate) {
    auto values = candidate.booleans();
    const auto stored = values.find(key);
    if (stored == values.end() || stored->second != value) return false;
    values.erase(stored);
    return values == others;
  };
  const auto tryPlace = [&](std::size_t place, bool unindent) {
    KeyFile candidate = *this;
    if (unindent) candidate.unindentUpToTheFirstKey(place);
    candidate.lines_.insert(place, line);
    candidate = parse(candidate.text());
    if (!readsBackAsMeant(candidate)) return false;
    *this = std::move(candidate);
    return true;
  };
  for (const std::size_t place : {lines_.endOfGroup(), std::size_t{0}, lines_.lines().size()})
    if (tryPlace(place, false)) return;
  // At the top, no line before the first key carries on a key's value, so where
  // an indented line would continue the new one (an indented header at the top,
  // say) that line loses its indentation, which it only had by accident. The
  // first line goes first when the reader takes it apart for being first (a
  // line that only fits its buffer after the first).
  for (const std::size_t place : {std::size_t{0}, std::size_t{1}})
    if (place <= lines_.lines().size() && tryPlace(place, true)) return;
}

void KeyFile::unindentUpToTheFirstKey(std::size_t from) {
  // Until its first key the reader knows no key to continue, so it takes each
  // indented line there as if it were not indented: taking the indentation away
  // changes nothing it reads. A line too long to read anywhere (see feedLine)
  // stays as it is, unread.
  constexpr std::size_t longestReadLine = INI_MAX_LINE - 2;
  const std::size_t end = std::min(firstKeyLine_ + 1, lines_.lines().size());
  for (std::size_t i = from; i < end; ++i) {
    const auto& text = lines_.lines()[i];
    if (continuesAKey(text) && text.size() <= longestReadLine) lines_.unindent(i, leadingSpace);
  }
}

std::string KeyFile::text() const { return lines_.text(); }

}  // namespace velmora::linux_platform
