#pragma once

#include <optional>
#include <string>

namespace velmora::app {

// What the program prints before it ends at once, and its exit status.
struct CommandLineAnswer {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// Velmora is configured from its menu only: the command line takes --help and
// --version, which print and end the program, and nothing else. Any other
// argument prints the usage on standard error. Returns what to print and the
// exit status when the program must end now (0 after help or version, 2 after a
// usage error), nothing when it was started without arguments and goes on.
// The texts come back rather than going to streams: the programs set up no
// iostreams, whose locale machinery would stay resident.
std::optional<CommandLineAnswer> handleCommandLine(int argc, const char* const argv[]);

// Prints the answer and returns the status to end with. An answer that did not
// all reach standard output (a full disk, a closed descriptor) is a failure:
// status 1 after one line on standard error that names the reason.
int printAnswer(const CommandLineAnswer& answer);

}  // namespace velmora::app
