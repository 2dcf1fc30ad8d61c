#include "platform/linux/files/TextFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/files/WriteAll.h"
#include "platform/linux/folders/FolderTrust.h"

namespace velmora::linux_platform {

namespace {

// `step` failed at `path`, for the reason the failed call left in errno.
TextFileResult failure(TextFileStep step, const std::filesystem::path& path, int error = errno) {
  return {-error, step, path, {}, {}};
}

// Holds an exclusive lock on a folder while it lives, so that writers of the
// files in it (other runs of the program) take turns at reading, changing and
// replacing them. The folder, unlike a file replaced by a rename, stays the same
// while they do. Where it cannot be locked (some network file systems), the
// writers go on unlocked, as they did before locks.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : folder_{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)} {
    if (!folder_.valid()) return;
    while (::flock(folder_.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }

 private:
  FileDescriptor folder_;  // closing it drops the lock
};

}  // namespace

TextFileResult makeFolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  struct stat info {};
  for (auto p = folder; !p.empty() && ::stat(p.c_str(), &info) != 0; p = p.parent_path()) {
    if (errno != ENOENT) return failure(TextFileStep::reach, p);
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return failure(TextFileStep::makeFolder, *it);
  return {};
}

namespace {

// Follows the links in `path`'s place to the file they lead to, which need not
// exist. A relative link is taken from the folder of the link itself, as the
// kernel takes it; the path is never tidied, since ".." after a linked folder is
// not the folder before it. Each link must be the user's or root's, in a folder
// of the user's own, and so must the folder of the file it leads to.
TextFileResult followLinks(std::filesystem::path& path) {
  const std::filesystem::path asked = path;
  const auto refused = [&](std::string why) {
    return TextFileResult{-EPERM, TextFileStep::trust, asked, {}, std::move(why)};
  };
  // The kernel's own limit on links followed in one lookup.
  constexpr int mostLinks = 40;
  for (int followed = 0; followed <= mostLinks; ++followed) {
    if (auto why = whyNotTheUsersOwn(path.parent_path())) return refused(*why);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {};
    if (auto why = whyNotFollowed(path)) return refused(*why);
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return failure(TextFileStep::followLink, path, ec.value());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return failure(TextFileStep::followLinks, asked, ELOOP);
}

// Appended piece by piece: GCC 12 misreads `"literal" + std::string&&` as an
// overlapping copy (-Wrestrict) once it is inlined.
std::string tempPrefix(const std::filesystem::path& target) {
  std::string prefix = ".";
  prefix += target.filename().string();
  prefix += ".tmp-";
  return prefix;
}

// Removes the temp files that writers killed mid-write left behind: those whose
// writer (the process id in the name) no longer exists.
void removeAbandonedTempFiles(const std::filesystem::path& target) {
  const std::string prefix = tempPrefix(target);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    pid_t writer = 0;
    const auto [next, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
    if (parsed != std::errc() || next == rest.data() || *next != '-' || writer <= 0) continue;
    if (::kill(writer, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

// Opens a new file next to `target` under a name no other writer uses.
int createTempFile(const std::filesystem::path& target, std::filesystem::path& temp) {
  static std::atomic<unsigned> counter{0};
  removeAbandonedTempFiles(target);
  for (;;) {
    temp = target.parent_path() / (tempPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Readable by the owner only until it takes its final mode, whatever the umask.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

TextFileResult writeThroughTemp(const std::filesystem::path& target, std::string_view text, mode_t newMode) {
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::filesystem::path temp;
  FileDescriptor file{createTempFile(target, temp)};
  if (!file.valid()) return failure(TextFileStep::createTemp, target.parent_path());

  const auto fail = [&](TextFileStep step, int error = errno) {
    file.reset();
    ::unlink(temp.c_str());
    return TextFileResult{-error, step, target, temp, {}};
  };

  struct stat made {};
  if (::fstat(file.get(), &made) != 0) return fail(TextFileStep::inspect);
  // The file keeps its owner and group (a shared file's group, say); if that is
  // not allowed, the file stays as it is rather than change hands.
  if (replacing && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      ::fchown(file.get(), made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1),
               made.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1)) != 0)
    return fail(TextFileStep::keepOwner);
  // The file keeps its mode, or takes the one asked for; never writable by others.
  const mode_t mode = (replacing ? old.st_mode : newMode) & 0777 & ~(S_IWGRP | S_IWOTH);
  if ((made.st_mode & 07777) != mode && ::fchmod(file.get(), mode) != 0) return fail(TextFileStep::setMode);
  if (const int r = writeAll(file.get(), text); r < 0) return fail(TextFileStep::write, -r);
  if (::fsync(file.get()) != 0) return fail(TextFileStep::sync);
  if (const int r = file.close(); r < 0) return fail(TextFileStep::write, -r);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(TextFileStep::replace);
  // The rename is durable only once the folder's entry is on disk.
  FileDescriptor folder{::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (!folder.valid() || ::fsync(folder.get()) != 0) return failure(TextFileStep::syncFolder, target.parent_path());
  return {};
}

}  // namespace

TextFileContent readTextFile(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO in the file's place cannot stall the program.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (!file.valid()) return {-errno, {}};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return {-errno, {}};
  if (!S_ISREG(info.st_mode)) return {-EINVAL, {}};
  if (static_cast<std::uintmax_t>(info.st_size) > textFileSizeLimit) return {-EFBIG, {}};

  TextFileContent content{0, {}};
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {-errno, {}};
    if (n == 0) return content;
    // The file may grow while it is read.
    if (content.text.size() + static_cast<std::size_t>(n) > textFileSizeLimit) return {-EFBIG, {}};
    content.text.append(buffer, static_cast<std::size_t>(n));
  }
}

namespace {

// The file to write for `path`, in folders that exist: a link in the file's place
// (a managed dotfile, say) stays a link, and the file it leads to is what gets
// replaced, or made when the link dangles.
TextFileResult writableTarget(const std::filesystem::path& path, std::filesystem::path& target) {
  target = path;
  if (auto result = followLinks(target); result.failed()) return result;
  return makeFolders(target.parent_path());
}

TextFileResult unreadable(const std::filesystem::path& path, const TextFileContent& content) {
  return {content.error, TextFileStep::read, path, {}, {}};
}

bool readable(const TextFileContent& content) { return content.error == 0 || content.error == -ENOENT; }

}  // namespace

TextFileResult writeTextFileAtomically(const std::filesystem::path& path, std::string_view text, mode_t newMode) {
  std::filesystem::path target;
  if (auto result = writableTarget(path, target); result.failed()) return result;
  return writeThroughTemp(target, text, newMode);
}

TextFileResult updateTextFile(const std::filesystem::path& path, const TextFileEdit& edit, mode_t newMode) {
  // What cannot be read is said as such, before anything else about the file.
  if (auto first = readTextFile(path); !readable(first)) return unreadable(path, first);
  std::filesystem::path target;
  if (auto result = writableTarget(path, target); result.failed()) return result;
  const FolderLock lock(target.parent_path());
  // Read again under the lock: another writer may have had its turn meanwhile.
  const TextFileContent current = readTextFile(path);
  if (!readable(current)) return unreadable(path, current);
  const auto text = edit(current);
  if (!text) return {};
  return writeThroughTemp(target, *text, newMode);
}

}  // namespace velmora::linux_platform
