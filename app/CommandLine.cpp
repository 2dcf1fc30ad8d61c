#include "app/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/services/ErrorReport.h"

namespace velmora::app {

namespace {

constexpr std::string_view usage = "Usage: velmora [--help | --version]\n";

constexpr std::string_view help =
    "Shows CPU, memory and home-volume disk usage as percentages in the desktop's\n"
    "tray, or at the top of the terminal it is started from. Its menu shows or hides\n"
    "each figure, switches the colours and quits; the choices are kept in\n"
    "$XDG_CONFIG_HOME/org.velmora.Velmora.conf (default ~/.config).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

std::optional<CommandLineAnswer> handleCommandLine(int argc, const char* const argv[]) {
  if (argc <= 1) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argc == 2 && argument == "--help") return CommandLineAnswer{0, std::string(usage).append(help), {}};
  if (argc == 2 && argument == "--version") return CommandLineAnswer{0, "velmora " VELMORA_VERSION "\n", {}};
  const std::string_view unexpected =
      argc == 2 || (argument != "--help" && argument != "--version") ? argument : argv[2];
  std::string err = "velmora: unrecognised argument '";
  err.append(unexpected).append("'\n").append(usage);
  return CommandLineAnswer{2, {}, std::move(err)};
}

int printAnswer(const CommandLineAnswer& answer) {
  errno = 0;
  std::fputs(answer.out.c_str(), stdout);
  // The stream keeps the text until it is flushed; only then is a failed write known.
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int error = errno;
  std::fputs(answer.err.c_str(), stderr);
  if (written) return answer.status;
  if (error != 0)
    platform::reportErrno(error, "write error");
  else
    platform::reportError("write error");
  return 1;
}

}  // namespace velmora::app
