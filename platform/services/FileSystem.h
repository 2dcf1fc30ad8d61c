#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::platform {

struct FileSystemAttributes {
  std::int64_t size = 0;      // total bytes
  std::int64_t freeSize = 0;  // bytes the user may still write
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The home directory of the user running the program.
  virtual std::string homeDirectory() = 0;
  // The attributes of the file system that holds `path`, or nothing when they
  // cannot be read.
  virtual std::optional<FileSystemAttributes> attributesOfFileSystem(const std::string& path) = 0;
};

}  // namespace velmora::platform
