#include "platform/linux/settings/KeyFileUserDefaults.h"

#include <cstdio>

#include "platform/linux/settings/KeyFile.h"
#include "platform/linux/files/TextFile.h"

namespace velmora::linux_platform {

namespace {
void report(const std::string& problem, const char* consequence) {
  std::fprintf(stderr, "Settings: %s; %s\n", problem.c_str(), consequence);
}
}  // namespace

KeyFileUserDefaults::KeyFileUserDefaults(std::optional<std::filesystem::path> path) : path_(std::move(path)) {
  if (!path_) {
    report("no settings folder", "choices last for this run only");
    return;
  }
  const TextFileContent content = readTextFile(*path_);
  if (content.state == TextFileContent::State::unreadable) report(content.error, "using the default choices");
  if (content.state == TextFileContent::State::read) values_ = KeyFile::parse(content.text).booleans();
}

bool KeyFileUserDefaults::hasObject(std::string_view key) const { return values_.find(key) != values_.end(); }

bool KeyFileUserDefaults::boolForKey(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second;
}

void KeyFileUserDefaults::setBool(bool value, std::string_view key) {
  values_.insert_or_assign(std::string(key), value);
  setThisRun_.insert_or_assign(std::string(key), value);
  if (path_) save();
}

void KeyFileUserDefaults::save() {
  const TextFileContent current = readTextFile(*path_);
  if (current.state == TextFileContent::State::unreadable) {
    report(current.error, "the change is kept for this run only");
    return;
  }
  KeyFile file = KeyFile::parse(current.text);
  for (const auto& [key, value] : setThisRun_) file.setBoolean(key, value);
  const std::string text = file.text();
  if (current.state == TextFileContent::State::read && text == current.text) return;
  if (const auto error = writeTextFileAtomically(*path_, text)) report(*error, "the change is kept for this run only");
}

}  // namespace velmora::linux_platform
