#include "platform/linux/host/ProcFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::linux_platform {

namespace {
constexpr std::size_t initialCapacity = 4096;
}

ProcFile::ProcFile(std::filesystem::path path) : path_(std::move(path)), buffer_(initialCapacity) {}

int ProcFile::read() {
  length_ = 0;
  if (!file_.valid()) {
    file_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file_.valid()) return -errno;
  }
  // Consecutive reads from offset 0 see one consistent snapshot of a /proc file.
  // A read that does not fill the room it was given has reached the end (the
  // kernel fills a /proc read as far as the text goes); asking once more would
  // make the kernel produce the whole text again only to say so.
  for (;;) {
    if (length_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t room = buffer_.size() - length_;
    const ssize_t n = ::pread(file_.get(), buffer_.data() + length_, room, static_cast<off_t>(length_));
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      length_ = 0;
      // The next read starts afresh: the file may have been replaced or gone bad.
      file_.reset();
      return -error;
    }
    length_ += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < room) return 0;
  }
}

}  // namespace velmora::linux_platform
