#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace velmora::linux_platform {

// A kernel text file read whole on every call. The descriptor stays open and the
// buffer only grows, so a steady reader allocates nothing and makes no open/close
// calls per read. /proc files report size 0, so the buffer grows by reading.
class ProcFile {
 public:
  explicit ProcFile(std::filesystem::path path);
  ~ProcFile();
  ProcFile(const ProcFile&) = delete;
  ProcFile& operator=(const ProcFile&) = delete;

  // Reads the whole file; 0 on success, else the error number. The text of the last
  // successful read stays in text() until the next read.
  int read();
  std::string_view text() const { return {buffer_.data(), length_}; }

 private:
  int open();
  void close();

  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t length_ = 0;
};

}  // namespace velmora::linux_platform
