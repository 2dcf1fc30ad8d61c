#include "platform/terminal/IconText.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/files/TextFile.h"
#include "platform/terminal/StatusItemPicture.h"
#include "platform/terminal/Utf8Text.h"

namespace velmora::terminal {

std::vector<std::string> loadIconText(const platform::Image& image, bool unicode) {
  std::vector<std::string> lines;
  const linux_platform::TextFileContent file = linux_platform::readTextFile(image.directory / (image.name + ".txt"));
  // An icon wider than a few widgets would push everything else off the bar.
  constexpr int widest = 16;
  std::string_view rest = file.text;
  while (lines.size() < StatusItemPicture::rows && !rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(utf8Prefix(line, widest));
  }
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  if (lines.empty()) lines.emplace_back(unicode ? "\u25A6" : "#");
  return lines;
}

}  // namespace velmora::terminal
