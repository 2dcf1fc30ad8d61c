#include "tests/e2e_login/AdoptedProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "tests/support/ChildProcess.h"

namespace velmora::testing {

namespace {
std::filesystem::path procFolder(pid_t pid) { return std::filesystem::path("/proc") / std::to_string(pid); }

// Field 2 (name), 3 (state) and 4 (parent) of /proc/<pid>/stat.
bool readStat(pid_t pid, char& state, pid_t& parent, std::string* name = nullptr) {
  std::string text;
  try {
    std::ifstream in(procFolder(pid) / "stat");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // The process ended while its stat file was open: the read fails with ESRCH.
    return false;
  }
  const auto open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  if (name) *name = text.substr(open + 1, close - open - 1);
  return std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2;
}
}  // namespace

void AdoptedProcess::becomeSubreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

bool AdoptedProcess::running() const {
  char state = 0;
  pid_t parent = 0;
  return !ended_ && readStat(pid_, state, parent) && state != 'Z';
}

std::filesystem::path AdoptedProcess::executable() const {
  std::error_code ec;
  return std::filesystem::read_symlink(procFolder(pid_) / "exe", ec);
}

bool AdoptedProcess::gone() {
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) return true;
  // Not (or not yet) our child: gone when the kernel no longer knows it, or when
  // it is a zombie waiting for another parent.
  if (r < 0 && errno == ECHILD) return !running() || ::kill(pid_, 0) != 0;
  return false;
}

void AdoptedProcess::end(std::chrono::milliseconds grace) {
  if (ended_ || pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!waitUntil([this] { return gone(); }, grace)) {
    ::kill(pid_, SIGKILL);
    waitUntil([this] { return gone(); }, std::chrono::seconds(10));
  }
  ended_ = true;
}

namespace {
// Calls `visit` with the PID, state and name of each process whose parent is this one.
void forEachChild(const std::function<void(pid_t, char, const std::string&)>& visit) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename();
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    std::string name;
    const pid_t pid = std::stoi(entry);
    if (readStat(pid, state, parent, &name) && parent == getpid()) visit(pid, state, name);
  }
}
}  // namespace

std::vector<pid_t> childrenRunning(const std::filesystem::path& executable) {
  std::vector<pid_t> children;
  forEachChild([&](pid_t pid, char state, const std::string&) {
    std::error_code linkError;
    if (state != 'Z' && std::filesystem::read_symlink(procFolder(pid) / "exe", linkError) == executable)
      children.push_back(pid);
  });
  return children;
}

void reapEnded(const std::string& name) {
  forEachChild([&](pid_t pid, char state, const std::string& processName) {
    if (state == 'Z' && processName == name) waitpid(pid, nullptr, 0);
  });
}

}  // namespace velmora::testing
