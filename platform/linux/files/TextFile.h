#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::linux_platform {

// A file's whole content. `error` is 0 when it was read, -ENOENT when it is
// missing, else the negative errno of why it cannot be read: -EFBIG for a file
// larger than textFileSizeLimit, -EINVAL for something that is not a regular
// file (a folder, a FIFO, a device).
struct TextFileContent {
  int error = -ENOENT;
  std::string text;  // when read
};

// The steps of reading and writing a file, each of which may fail.
enum class TextFileStep {
  read,         // reading the file
  reach,        // looking at a folder on the way
  makeFolder,   // making a missing folder
  trust,        // a folder or link that is not the user's own
  followLink,   // reading a link in the file's place
  followLinks,  // more links than the kernel follows
  createTemp,   // making the temp file in the file's folder
  inspect,      // fstat of the temp file
  keepOwner,    // giving it the old file's owner and group
  setMode,      // giving it its mode
  write,        // writing it whole and closing it
  sync,         // fsync of it
  replace,      // renaming the temp file over the file
  syncFolder,   // making the rename durable
};

// How reading, writing or making folders went. `error` is 0, or the negative
// errno of the step that failed, at `path` (a folder for reach, makeFolder,
// createTemp and syncFolder; otherwise the file asked for or the one its links
// lead to). A refusal (trust) is -EPERM, with why in `refusal`.
struct TextFileResult {
  int error = 0;
  TextFileStep step = TextFileStep::read;
  std::filesystem::path path;
  std::filesystem::path temp;  // the temp file, for the steps done to it
  std::string refusal;

  bool failed() const { return error < 0; }
};

// The most a kept file may hold. A larger one is not such a file (a mistake, or
// a file grown by somebody else): it reads as unreadable and so is never rewritten.
inline constexpr std::size_t textFileSizeLimit = 1 << 20;

// The whole content of a regular file of at most textFileSizeLimit bytes.
TextFileContent readTextFile(const std::filesystem::path& path);

// Makes the missing folders of `folder`, each readable by its owner only.
TextFileResult makeFolders(const std::filesystem::path& folder);

// Replaces `path` with `text` so that a crash or a failure at any moment leaves
// either the old file or the new one, whole: a temp file in the same folder
// (made 0600 whatever the umask), written, synced, renamed over `path`, then the
// folder synced. The new file keeps the old one's mode, owner and group (when they
// cannot be kept, nothing is written), or takes `newMode`; it is never writable by
// group or others either way. A link in the file's place stays a link, dangling
// or not: the file it leads to is what is written. Missing folders are made (0700).
// Nothing is written in a folder that is not the user's own or through a link of
// somebody else's (see FolderTrust).
TextFileResult writeTextFileAtomically(const std::filesystem::path& path, std::string_view text, mode_t newMode);

// The new text for a file, given what it holds (error 0, or -ENOENT when it is
// missing); nothing to leave it as it is.
using TextFileEdit = std::function<std::optional<std::string>(const TextFileContent&)>;

// Reads `path`, edits it and writes the result as writeTextFileAtomically does,
// all under a lock on the file's folder that every update takes, so that two
// processes updating the file at once each edit what the other wrote. A file
// that cannot be read is left as it is, and that is what is returned (step read).
TextFileResult updateTextFile(const std::filesystem::path& path, const TextFileEdit& edit, mode_t newMode);

}  // namespace velmora::linux_platform
