#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::testing {

// A private tmux server, on its own socket in `folder`, running `command` in
// one detached window. It inherits this process's environment at start (HOME,
// the session bus). The destructor ends the server by its PID.
class TmuxSession {
 public:
  TmuxSession(const std::filesystem::path& folder, const std::string& command, int columns = 100, int rows = 30);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The window's text; with `escapes`, the colours and attributes as escape sequences.
  std::string capture(bool escapes = false);
  // tmux key names: "Enter", "Down", "Escape", "Space", or literal text.
  void sendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands, never read as key names.
  void typeText(const std::string& text);
  // Raw bytes, for mouse reports the program reads as input.
  void sendBytes(const std::string& bytes);
  // The report forms a terminal may use for mouse events.
  enum class MouseForm { Sgr, Urxvt, X10 };
  // A left-button press and release at a cell (0-based), as a terminal sends
  // them: two writes, the release about 100 ms after the press.
  void click(int row, int column, MouseForm form = MouseForm::Sgr);
  // One mouse report: `button` as in the X10 code (0 left, 3 release in X10,
  // 32 motion, 64 wheel), `release` for the SGR form's release.
  static std::string mouseReport(MouseForm form, int button, int row, int column, bool release = false);
  void resize(int columns, int rows);
  // A tmux format of the window, such as "#{alternate_on} #{mouse_any_flag}".
  std::string display(const std::string& format);
  // Polls the window's text until `condition` holds (up to `timeout`).
  bool waitFor(const std::function<bool(const std::string&)>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10), bool escapes = false);
  bool waitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  pid_t serverPid() const { return serverPid_; }

 private:
  std::string tmux(std::vector<std::string> args);

  std::filesystem::path socket_;
  pid_t serverPid_ = -1;
};

// The PID a program wrote to `file`, once it did (up to 10 s); -1 otherwise.
pid_t waitForPidFile(const std::filesystem::path& file);
// Sends SIGTERM to a process that is not our child, then SIGKILL if it stays.
void endProcess(pid_t pid);
bool processAlive(pid_t pid);

}  // namespace velmora::testing
