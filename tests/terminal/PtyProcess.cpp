#include "tests/terminal/PtyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace velmora::testing {

namespace {

void setSize(int fd, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(fd, TIOCSWINSZ, &size) != 0) throw std::runtime_error("cannot size the pseudo-terminal");
}

}  // namespace

PtyProcess::PtyProcess(std::vector<std::string> argv, const std::vector<std::string>& extraEnv, int rows, int columns) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("cannot open a pseudo-terminal");
  const std::string slave = ptsname(master_);
  setSize(master_, rows, columns);
  std::vector<std::string> env = environmentWith(extraEnv);
  std::vector<char*> cargv = execveArray(argv), cenv = execveArray(env);

  pid_ = forkTiedToThisProcess();
  if (pid_ == 0) {
    if (setsid() < 0) _exit(127);
    const int terminal = open(slave.c_str(), O_RDWR);
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(127);
    for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
    if (terminal > 2) close(terminal);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  end();
  close(master_);
}

int PtyProcess::end() {
  if (status_) return *status_;
  ::kill(pid_, SIGTERM);
  int raw = 0;
  // Read on, so what it writes while it ends never waits for room.
  auto ended = [&] {
    readUntil([](std::string_view) { return false; }, output_.size(), std::chrono::milliseconds(20));
    return waitpid(pid_, &raw, WNOHANG) == pid_;
  };
  if (!waitUntil(ended, std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, &raw, 0);
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return *status_;
}

void PtyProcess::resize(int rows, int columns) { setSize(master_, rows, columns); }

bool PtyProcess::readUntil(const std::function<bool(std::string_view)>& condition, std::size_t from,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition(std::string_view(output_).substr(std::min(from, output_.size())))) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // The program's end shows as EIO once no one has the terminal open.
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      return condition(std::string_view(output_).substr(std::min(from, output_.size())));
    if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool PtyProcess::type(std::string_view bytes, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!bytes.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{master_, POLLOUT, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long PtyProcess::residentKilobytes() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace velmora::testing
