#pragma once

#include <sys/types.h>

#include <cstddef>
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

// The most a kept file may hold. A larger one is not such a file (a mistake, or
// a file grown by somebody else): it reads as unreadable and so is never rewritten.
inline constexpr std::size_t textFileSizeLimit = 1 << 20;

// The whole content of a regular file of at most textFileSizeLimit bytes; a
// missing file is not an error.
TextFileContent readTextFile(const std::filesystem::path& path);

// Makes the missing folders of `folder`, each readable by its owner only.
// Returns what failed, if anything.
std::optional<std::string> makeFolders(const std::filesystem::path& folder);

// Replaces `path` with `text` so that a crash or a failure at any moment leaves
// either the old file or the new one, whole: a temp file in the same folder
// (made 0600 whatever the umask), written, synced, renamed over `path`, then the
// folder synced. The new file keeps the old one's mode, owner and group (when they
// cannot be kept, nothing is written), or takes `newMode`; it is never writable by
// group or others either way. A link in the file's place stays a link, dangling
// or not: the file it leads to is what is written. Missing folders are made (0700).
// Returns what failed, if anything.
std::optional<std::string> writeTextFileAtomically(const std::filesystem::path& path, std::string_view text,
                                                   mode_t newMode);

}  // namespace velmora::linux_platform
