#pragma once

#include "platform/services/Console.h"

namespace velmora::linux_platform {

// The process's standard output. A line that cannot be written (output closed or
// full) is dropped; later lines are tried again.
class StdoutConsole : public platform::Console {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace velmora::linux_platform
