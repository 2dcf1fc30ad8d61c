#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// A program on a pseudo-terminal of the test's own, as a terminal emulator
// runs one: the terminal is its controlling terminal and standard streams, the
// test holds the other side and sets the size at will (tmux keeps sizes within
// its own limits). The destructor ends the program by its PID.
class PtyProcess {
 public:
  // `extraEnv` entries ("NAME=value") are added to this process's environment.
  PtyProcess(std::vector<std::string> argv, const std::vector<std::string>& extraEnv, int rows, int columns);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return pid_; }
  // As a terminal emulator does: the kernel tells the program (SIGWINCH).
  void resize(int rows, int columns);
  // Reads what the program writes until `condition` holds for what came from
  // `from` on (up to `timeout`).
  bool readUntil(const std::function<bool(std::string_view)>& condition, std::size_t from = 0,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Everything the program wrote and readUntil read.
  const std::string& output() const { return output_; }
  // Types `bytes`, waiting up to `timeout` for the terminal to take them; false
  // when it took not all. Safe from a thread of its own beside readUntil.
  bool type(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The program's resident memory (VmRSS) in kilobytes; -1 when it cannot be read.
  long residentKilobytes() const;
  // Ends the program with SIGTERM (SIGKILL after 5 s); its exit status, 128 +
  // the signal's number when a signal ended it.
  int end();

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
};

}  // namespace velmora::testing
