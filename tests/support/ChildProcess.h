#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace velmora::testing {

// A program started by a test, with its standard output and error in files of
// a folder of its own, removed with it.
// The destructor ends it (SIGTERM, then SIGKILL) by PID and reaps it.
class ChildProcess {
 public:
  // `argv[0]` is the program's path; `extraEnv` entries ("NAME=value") are added
  // to this process's environment.
  explicit ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status, once it ended within `timeout` (a signal gives 128 + signal).
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  bool running();
  void signal(int sig);
  std::string standardOutput() const;
  std::string standardError() const;
  // The files the program's standard output and error go to.
  const std::filesystem::path& standardOutputFile() const { return outPath_; }
  const std::filesystem::path& standardErrorFile() const { return errPath_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  TempDir files_;
  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
};

// This process's environment with `extraEnv` entries ("NAME=value") put in
// place of those of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string>& extraEnv);

// fork(), with the child ended (SIGTERM) when this process ends, even when it
// ends without cleaning up; a child whose parent is already gone exits at once.
pid_t forkTiedToThisProcess();

// execve's form of `strings`: pointers into them, then a null. Made before a
// fork, so the child allocates nothing.
std::vector<char*> execveArray(std::vector<std::string>& strings);

// Polls `condition` every 20 ms until it holds or `timeout` passes.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace velmora::testing
