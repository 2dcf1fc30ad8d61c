#include "platform/linux/session/DetachedLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/services/ErrorReport.h"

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
          keepOrNull(STDOUT_FILENO) && keepOrNull(STDERR_FILENO) &&
          // Descriptors our own parent left open without close-on-exec are not the program's.
          posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0 &&
          posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) ==
              0 &&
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
  int spawn(const char* path, char* const argv[], pid_t& pid) const {
    return posix_spawn(&pid, path, &actions_, &attributes_, argv, environ);
  }

 private:
  // The program writes where we write (at login, the session's log); an output
  // we do not have is /dev/null, so no file the program opens takes its place.
  bool keepOrNull(int fd) {
    return fcntl(fd, F_GETFD) >= 0 || posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_WRONLY, 0) == 0;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actionsInitialised_ = false;
  bool attributesInitialised_ = false;
  bool ok_ = false;
};

// Runs in the intermediate process: spawns the program, tells the parent its PID
// over `channel` and stays until the parent closes its end. Until then the program
// is our child, so even if it ends at once its PID cannot pass to another process
// before the parent holds a descriptor for it.
[[noreturn]] void spawnAndReport(const SpawnSetup& setup, const char* path, char* const argv[], int channel) {
  pid_t program = 0;
  if (setup.spawn(path, argv, program) != 0) _exit(1);
  if (write(channel, &program, sizeof program) == static_cast<ssize_t>(sizeof program)) {
    char none;
    while (read(channel, &none, 1) < 0 && errno == EINTR) {
    }
  }
  _exit(0);
}

// Debian 12's C library declares pidfd_open without C linkage for C++, so the
// system call is made directly.
int openProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }

// The PID the intermediate reports over `channel`; 0 when it reported none.
pid_t reportedProgram(int channel) {
  pid_t program = 0;
  ssize_t got;
  do {
    got = read(channel, &program, sizeof program);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof program) ? program : 0;
}
}  // namespace

std::optional<ProcessDescriptor> launchDetached(const std::string& path) {
  SpawnSetup setup;
  if (!setup.ok()) return std::nullopt;
  std::string argument0 = path;
  char* const argv[] = {argument0.data(), nullptr};
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  FileDescriptor ours(ends[0]), theirs(ends[1]);

  // The intermediate spawns the program and exits; we reap it here, and the
  // program is adopted by init (or the session's subreaper), which collects it.
  const pid_t intermediate = fork();
  if (intermediate < 0) return std::nullopt;
  if (intermediate == 0) {
    // Only close(2) here, which is safe after fork; the intermediate ends in _exit.
    ours.reset();
    spawnAndReport(setup, path.c_str(), argv, theirs.get());
  }
  theirs.reset();
  const pid_t program = reportedProgram(ours.get());
  ProcessDescriptor watch(program > 0 ? openProcessDescriptor(program) : -1);
  // Without a PID the intermediate could not tell us which program it started.
  const int watchError = program > 0 ? errno : EPIPE;
  ours.reset();  // lets the intermediate end

  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(intermediate, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != intermediate || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (watch.get() < 0) platform::reportErrno(watchError, "cannot watch " + path + " for its end");
  return std::optional<ProcessDescriptor>(std::move(watch));
}

}  // namespace velmora::linux_platform
