#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::testing {

// A process that a program under test started detached (so it is not our child
// when it starts), known by its PID and ended by it. Call becomeSubreaper() first
// so that detached descendants are adopted by this test process and can be reaped.
class AdoptedProcess {
 public:
  static void becomeSubreaper();

  explicit AdoptedProcess(pid_t pid) : pid_(pid) {}
  ~AdoptedProcess() { end(); }
  AdoptedProcess(const AdoptedProcess&) = delete;
  AdoptedProcess& operator=(const AdoptedProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const;
  // The program file the process runs.
  std::filesystem::path executable() const;
  // SIGTERM, then SIGKILL if it is still there after `grace`; waits until it is gone.
  void end(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  bool gone();

  pid_t pid_;
  bool ended_ = false;
};

// The processes adopted by or started from this one that run `executable`.
std::vector<pid_t> childrenRunning(const std::filesystem::path& executable);

// Collects, by PID, the adopted processes named `name` that have ended (a
// program that an adopted one started and that quit on its own).
void reapEnded(const std::string& name);

}  // namespace velmora::testing
