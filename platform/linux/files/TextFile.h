#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::linux_platform {

struct TextFileContent {
  enum class State { missing, read, unreadable };
  State state = State::missing;
  std::string text;   // when read
  std::string error;  // when unreadable: what went wrong
};

// The whole content of a regular file; a missing file is not an error.
TextFileContent readTextFile(const std::filesystem::path& path);

// Replaces `path` with `text` so that a crash or a failure at any moment leaves
// either the old file or the new one, whole: a temp file in the same folder,
// written, synced, renamed over `path`, then the folder synced. The new file
// keeps the old one's permissions, or takes the user's umask; it is never made
// world-writable. Missing folders are made (0700). Returns what failed, if anything.
std::optional<std::string> writeTextFileAtomically(const std::filesystem::path& path, std::string_view text);

}  // namespace velmora::linux_platform
