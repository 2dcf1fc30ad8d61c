#include "app/CommandLine.h"

#include <string_view>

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

}  // namespace velmora::app
