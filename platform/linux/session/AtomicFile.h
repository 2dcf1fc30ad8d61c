#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::linux_platform {

// Whole-file reads and crash-safe replacement of small text files.
class AtomicFile {
 public:
  // The file's content, or nothing when it cannot be read.
  static std::optional<std::string> read(const std::filesystem::path& path);
  // Replaces `path` by a file holding `content`: written to a temporary file in the
  // same folder, synced, then renamed over it, so a crash leaves the old or the new
  // file, never a part. The new file gets the user's umask, but never write access
  // for others. False (and `path` untouched) on any failure.
  static bool replace(const std::filesystem::path& path, const std::string& content);
};

}  // namespace velmora::linux_platform
