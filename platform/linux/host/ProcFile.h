#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/linux/FileDescriptor.h"

namespace velmora::linux_platform {

// A kernel text file read whole on every call. The descriptor stays open and the
// buffer only grows, so a steady reader allocates nothing and makes no open/close
// calls per read. /proc files report size 0, so the buffer grows by reading.
class ProcFile {
 public:
  explicit ProcFile(std::filesystem::path path);

  // Reads the whole file; 0 on success, else the negative errno. The text of the
  // last successful read stays in text() until the next read.
  int read();
  std::string_view text() const { return {buffer_.data(), length_}; }

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
  std::vector<char> buffer_;
  std::size_t length_ = 0;
};

}  // namespace velmora::linux_platform
