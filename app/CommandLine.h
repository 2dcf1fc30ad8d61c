#pragma once

#include <iosfwd>
#include <optional>

namespace velmora::app {

// Velmora is configured from its menu only: the command line takes --help and
// --version, which print and end the program, and nothing else. Any other
// argument prints the usage on `err`. Returns the exit status when the program
// must end now (0 after help or version, 2 after a usage error), nothing when it
// was started without arguments and goes on.
std::optional<int> handleCommandLine(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

}  // namespace velmora::app
