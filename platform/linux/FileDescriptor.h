#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velmora::linux_platform {

// An open file descriptor this process owns, closed when the owner goes away;
// -1 holds none. Moved, never copied. Closing calls close(2) alone, so an owner
// may live in a child between fork and exec.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Hands the descriptor to a new owner.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the one held, if any, and takes `fd`.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it now: 0, or the negative errno of a close that failed (on some file
  // systems the last word on whether a write reached the file).
  int close() noexcept { return ::close(release()) == 0 ? 0 : -errno; }

 private:
  int fd_ = -1;
};

}  // namespace velmora::linux_platform
