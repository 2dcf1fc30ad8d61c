#include "platform/linux/session/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/linux/files/TextFile.h"
#include "platform/linux/files/TextFileFailure.h"
#include "platform/linux/folders/FolderTrust.h"
#include "platform/linux/folders/UserFolders.h"
#include "platform/linux/settings/KeyFilePath.h"
#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

namespace {
// What each failure says: without the lock a second Velmora is noticed only
// by the bus name, so the user should know.
std::string lockFailure(const std::filesystem::path& path) {
  return "cannot take the lock " + path.string() + " that keeps Velmora to one";
}

// In the runtime folder, which the session empties when it ends; the config
// folder stands in for it outside a login session.
std::optional<std::filesystem::path> lockFolder() {
  auto folder = runtimeFolder();
  return folder ? folder : configFolder();
}

}  // namespace

InstanceLock::InstanceLock(std::string_view identifier) {
  if (!isPlainIdentifier(identifier)) {
    platform::reportError("the identifier \"" + std::string(identifier) +
                          "\" cannot name the lock that keeps Velmora to one");
    return;
  }
  const auto folder = lockFolder();
  if (!folder) {
    platform::reportError(
        "no folder for the lock that keeps Velmora to one: neither XDG_RUNTIME_DIR nor a home "
        "folder is set");
    return;
  }
  const auto path = *folder / (std::string(identifier) + ".lock");
  // Only in a folder of the user's own: root with a user's HOME, or a folder
  // another user can write, gets no file of ours.
  if (const auto why = whyNotTheUsersOwn(*folder)) {
    platform::reportError(lockFailure(path) + ": " + *why);
    return;
  }
  // A first start on a fresh account may come before the config folder exists.
  if (const auto made = makeFolders(path.parent_path()); made.failed()) {
    platform::reportError(lockFailure(path) + ": " + describeTextFileFailure(made));
    return;
  }
  // Never through a link: the lock is ours alone, whatever lies in the folder.
  file_.reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
  if (!file_.valid()) {
    platform::reportErrno(errno, lockFailure(path));
    return;
  }
  if (::flock(file_.get(), LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    return;
  }
  const int error = errno;
  file_.reset();
  if (error == EWOULDBLOCK) {
    state_ = State::HeldElsewhere;
    return;
  }
  platform::reportErrno(error, lockFailure(path));
}

}  // namespace velmora::linux_platform
