#include "tests/support/PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"

extern char** environ;

namespace velmora::testing {

PrivateSessionBus::PrivateSessionBus() : PrivateSessionBus(std::string_view{}) {}

PrivateSessionBus::PrivateSessionBus(std::string_view settings) {
  const auto config = folder_.path() / "bus.conf";
  std::ofstream(config) << "<busconfig>\n  <include>" VELMORA_TEST_BUS_CONFIG "</include>\n  <listen>unix:dir="
                        << folder_.path().string() << "</listen>\n  " << settings << "\n</busconfig>\n";
  // Made before the fork: the child allocates nothing.
  std::string a1 = "--config-file=" + config.string();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The daemon ends with the test even when the test dies without cleaning up, and
  // it keeps none of the test's output open (a crashed test would otherwise leave
  // a daemon holding the test runner's pipes).
  pid_ = forkTiedToThisProcess();
  if (pid_ == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (fds[1] == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(fds[1], 3);
    char a0[] = "/usr/bin/dbus-daemon", a2[] = "--nofork", a3[] = "--nopidfile", a4[] = "--print-address=3";
    char* argv[] = {a0, a1.data(), a2, a3, a4, nullptr};
    execve(argv[0], argv, environ);
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start dbus-daemon");
  }
  std::string text;
  char buf[512];
  pollfd p{fds[0], POLLIN, 0};
  while (text.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (text.find('\n') == std::string::npos) {
    stop();
    throw std::runtime_error("dbus-daemon printed no address");
  }
  address_ = text.substr(0, text.find('\n'));
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) savedAddress_ = old;
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

void PrivateSessionBus::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

PrivateSessionBus::~PrivateSessionBus() {
  stop();
  if (savedAddress_)
    setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_->c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace velmora::testing
