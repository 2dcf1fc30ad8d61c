#include "platform/linux/session/DetachedLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace velmora::linux_platform {

namespace {
// Everything the intermediate process needs, prepared before fork so that it
// only has to call posix_spawn and _exit.
class SpawnSetup {
 public:
  SpawnSetup() {
    actionsInitialised_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributesInitialised_ = posix_spawnattr_init(&attributes_) == 0;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ok_ = actionsInitialised_ && attributesInitialised_ &&
          posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
          posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
          posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
          // Descriptors our own parent left open without close-on-exec are not the program's.
          posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0 &&
          posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF) == 0 &&
          posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
          posix_spawnattr_setsigdefault(&attributes_, &all) == 0;
  }
  ~SpawnSetup() {
    if (attributesInitialised_) posix_spawnattr_destroy(&attributes_);
    if (actionsInitialised_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ok() const { return ok_; }
  int spawn(const char* path, char* const argv[]) const {
    pid_t pid;
    return posix_spawn(&pid, path, &actions_, &attributes_, argv, environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actionsInitialised_ = false;
  bool attributesInitialised_ = false;
  bool ok_ = false;
};
}  // namespace

bool launchDetached(const std::string& path) {
  SpawnSetup setup;
  if (!setup.ok()) return false;
  std::string argument0 = path;
  char* const argv[] = {argument0.data(), nullptr};

  // The intermediate spawns the program and exits at once; we reap it here, and the
  // program is adopted by init (or the session's subreaper), which collects it.
  const pid_t intermediate = fork();
  if (intermediate < 0) return false;
  if (intermediate == 0) _exit(setup.spawn(path.c_str(), argv) == 0 ? 0 : 1);

  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(intermediate, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  return reaped == intermediate && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace velmora::linux_platform
