#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::linux_platform {

// Unlike the rest of the Linux side, which returns negative errno values, these
// functions give a failure as the words that describe it: the callers put them
// into their own lines, and what the user must know is which of the files a
// write touches failed (the temp file, its folder, the file itself) or a refusal
// that no errno names (a folder that is not the user's own, a file too large).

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
// Nothing is written in a folder that is not the user's own or through a link of
// somebody else's (see FolderTrust). Returns what failed or was refused, if anything.
std::optional<std::string> writeTextFileAtomically(const std::filesystem::path& path, std::string_view text,
                                                   mode_t newMode);

// The new text for a file, given what it holds (missing or read); nothing to
// leave it as it is.
using TextFileEdit = std::function<std::optional<std::string>(const TextFileContent&)>;

// Reads `path`, edits it and writes the result as writeTextFileAtomically does,
// all under a lock on the file's folder that every update takes, so that two
// processes updating the file at once each edit what the other wrote. A file
// that cannot be read is left as it is, and that is what is returned.
std::optional<std::string> updateTextFile(const std::filesystem::path& path, const TextFileEdit& edit, mode_t newMode);

}  // namespace velmora::linux_platform
