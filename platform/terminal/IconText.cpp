#include "platform/terminal/IconText.h"

#include <fstream>

#include "platform/terminal/StatusItemPicture.h"
#include "platform/terminal/Utf8Text.h"

namespace velmora::linux_platform {

std::vector<std::string> loadIconText(const platform::Image& image, bool unicode) {
  std::vector<std::string> lines;
  std::ifstream in(image.directory / (image.name + ".txt"));
  // An icon wider than a few widgets would push everything else off the bar.
  constexpr int widest = 16;
  for (std::string line; lines.size() < StatusItemPicture::rows && std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(utf8Prefix(line, widest));
  }
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  if (lines.empty()) lines.emplace_back(unicode ? "\u25A6" : "#");
  return lines;
}

}  // namespace velmora::linux_platform
