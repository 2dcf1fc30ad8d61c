#include "platform/linux/session/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace velmora::linux_platform {

namespace {
constexpr mode_t kFileMode = 0664;  // narrowed further by the umask
constexpr int kNameAttempts = 100;

bool writeAll(int fd, const std::string& content) {
  const char* data = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// A fresh file next to `path`, opened exclusively so no other file is ever reused.
int createTemporary(const std::filesystem::path& path, std::filesystem::path& tempPath) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    tempPath = path.parent_path() /
               ("." + path.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename itself already succeeded
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

bool AtomicFile::replace(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::path tempPath;
  const int fd = createTemporary(path, tempPath);
  if (fd < 0) return false;
  const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  syncFolder(path.parent_path());
  return true;
}

}  // namespace velmora::linux_platform
