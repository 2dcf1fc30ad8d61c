#include "app/CommandLine.h"

#include <ostream>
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

std::optional<int> handleCommandLine(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  if (argc <= 1) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argc == 2 && argument == "--help") {
    out << usage << help;
    return 0;
  }
  if (argc == 2 && argument == "--version") {
    out << "velmora " VELMORA_VERSION "\n";
    return 0;
  }
  const std::string_view unexpected = argc == 2 || (argument != "--help" && argument != "--version") ? argument : argv[2];
  err << "velmora: unrecognised argument '" << unexpected << "'\n" << usage;
  return 2;
}

}  // namespace velmora::app
