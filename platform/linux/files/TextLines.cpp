#include "platform/linux/files/TextLines.h"

namespace velmora::linux_platform {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string_view line : TextLines(text)) lines.emplace_back(line);
  return lines;
}

}  // namespace velmora::linux_platform
