#pragma once

#include <string_view>

namespace velmora::platform {

// The process's standard output, line by line.
class Console {
 public:
  virtual ~Console() = default;
  // Writes `line` followed by a newline and flushes it.
  virtual void writeLine(std::string_view line) = 0;
};

}  // namespace velmora::platform
