#include "platform/linux/host/StdoutConsole.h"

#include <cstdio>

namespace velmora::linux_platform {

void StdoutConsole::writeLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  if (std::fflush(stdout) != 0) std::clearerr(stdout);
}

}  // namespace velmora::linux_platform
