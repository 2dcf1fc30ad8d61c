#pragma once

#include <string>
#include <vector>

#include "platform/services/Console.h"

namespace velmora::fakes {

class RecordingConsole : public platform::Console {
 public:
  std::vector<std::string> lines;
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
};

}  // namespace velmora::fakes
