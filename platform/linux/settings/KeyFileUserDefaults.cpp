#include "platform/linux/settings/KeyFileUserDefaults.h"

#include <algorithm>
#include <cerrno>

#include "platform/linux/files/TextFile.h"
#include "platform/linux/files/TextFileFailure.h"
#include "platform/linux/settings/KeyFile.h"
#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

namespace {
// Settings are the user's own: a new file is readable by nobody else.
constexpr mode_t newFileMode = 0600;
}  // namespace

KeyFileUserDefaults::KeyFileUserDefaults(std::optional<std::filesystem::path> path) : path_(std::move(path)) {
  if (!path_) {
    report("no settings folder", "choices last for this run only");
    return;
  }
  const TextFileContent content = readTextFile(*path_);
  if (content.error == 0)
    values_ = KeyFile::parse(content.text).booleans();
  else if (content.error != -ENOENT)
    report(describeTextFileFailure({content.error, TextFileStep::read, *path_, {}, {}}),
           "using the default choices and leaving the file as it is");
}

bool KeyFileUserDefaults::hasObject(std::string_view key) const { return values_.find(key) != values_.end(); }

bool KeyFileUserDefaults::boolForKey(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second;
}

KeyFileUserDefaults::~KeyFileUserDefaults() { flush(); }

void KeyFileUserDefaults::setBool(bool value, std::string_view key) {
  values_.insert_or_assign(std::string(key), value);
  if (!path_) return;
  const bool firstSinceWritten = unwritten_.empty();
  const auto same = [&](const auto& unwritten) { return unwritten.first == key; };
  if (const auto it = std::find_if(unwritten_.begin(), unwritten_.end(), same); it != unwritten_.end())
    it->second = value;
  else
    unwritten_.emplace_back(key, value);
  if (!scheduleFlush_)
    flush();
  else if (firstSinceWritten)
    scheduleFlush_();
}

void KeyFileUserDefaults::writeInTurns(std::function<void()> scheduleFlush) {
  flush();
  scheduleFlush_ = std::move(scheduleFlush);
}

void KeyFileUserDefaults::flush() {
  if (unwritten_.empty()) return;
  const auto changes = std::exchange(unwritten_, {});
  const TextFileResult result = updateTextFile(
      *path_,
      [&](const TextFileContent& current) -> std::optional<std::string> {
        KeyFile file = KeyFile::parse(current.text);
        for (const auto& [key, value] : changes) file.setBoolean(key, value);
        std::string text = file.text();
        if (current.error == 0 && text == current.text) return std::nullopt;
        return text;
      },
      newFileMode);
  if (result.failed()) report(describeTextFileFailure(result), "the change is kept for this run only");
}

void KeyFileUserDefaults::report(const std::string& problem, std::string_view consequence) {
  if (problem == lastProblem_) return;
  lastProblem_ = problem;
  platform::reportError("settings: " + problem + "; " + std::string(consequence));
}

}  // namespace velmora::linux_platform
