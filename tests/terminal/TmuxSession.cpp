#include "tests/terminal/TmuxSession.h"

#include <signal.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace velmora::testing {

TmuxSession::TmuxSession(const std::filesystem::path& folder, const std::string& command, int columns, int rows)
    : socket_(folder / "tmux.sock") {
  // The window stays after its program ended, so a test can still read it.
  tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), command, ";",
        "set-option", "-g", "remain-on-exit", "on"});
  const std::string pid = tmux({"display-message", "-p", "#{pid}"});
  serverPid_ = pid.empty() ? -1 : std::stoi(pid);
  if (serverPid_ <= 0) throw std::runtime_error("tmux server did not start");
}

TmuxSession::~TmuxSession() { endProcess(serverPid_); }

std::string TmuxSession::tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/tmux", "-S", socket_.string()});
  ChildProcess process(args);
  if (process.waitForExit(std::chrono::seconds(10)) != 0) return {};
  std::string out = process.standardOutput();
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TmuxSession::capture(bool escapes) {
  std::vector<std::string> args{"capture-pane", "-p"};
  if (escapes) args.emplace_back("-e");
  return tmux(args);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  for (const auto& key : keys) tmux({"send-keys", key});
}

void TmuxSession::typeText(const std::string& text) { tmux({"send-keys", "-l", text}); }

void TmuxSession::sendBytes(const std::string& bytes) {
  std::vector<std::string> args{"send-keys", "-H"};
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    args.emplace_back(hex);
  }
  tmux(args);
}

std::string TmuxSession::mouseReport(MouseForm form, int button, int row, int column, bool release) {
  const std::string position = std::to_string(column + 1) + ";" + std::to_string(row + 1);
  switch (form) {
    case MouseForm::Sgr: return "\x1b[<" + std::to_string(button) + ";" + position + (release ? "m" : "M");
    case MouseForm::Urxvt: return "\x1b[" + std::to_string(32 + button) + ";" + position + "M";
    case MouseForm::X10: break;
  }
  return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + column) +
         static_cast<char>(33 + row);
}

void TmuxSession::click(int row, int column, MouseForm form) {
  sendBytes(mouseReport(form, 0, row, column));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Only the SGR form says which button was released.
  sendBytes(mouseReport(form, form == MouseForm::Sgr ? 0 : 3, row, column, true));
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::display(const std::string& format) { return tmux({"display-message", "-p", format}); }

bool TmuxSession::waitFor(const std::function<bool(const std::string&)>& condition, std::chrono::milliseconds timeout,
                          bool escapes) {
  return waitUntil([&] { return condition(capture(escapes)); }, timeout);
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return waitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout);
}

pid_t waitForPidFile(const std::filesystem::path& file) {
  pid_t pid = -1;
  waitUntil(
      [&] {
        std::ifstream in(file);
        return static_cast<bool>(in >> pid) && pid > 0;
      },
      std::chrono::seconds(10));
  return pid;
}

bool processAlive(pid_t pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  // A process that ended but was not reaped yet (its parent is not us) counts as gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

void endProcess(pid_t pid) {
  if (!processAlive(pid)) return;
  ::kill(pid, SIGTERM);
  if (waitUntil([&] { return !processAlive(pid); }, std::chrono::seconds(5))) return;
  ::kill(pid, SIGKILL);
  waitUntil([&] { return !processAlive(pid); }, std::chrono::seconds(5));
}

}  // namespace velmora::testing
