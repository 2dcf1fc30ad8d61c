#include "platform/tray/StatusText.h"

#include <vector>

namespace velmora::linux_platform {

namespace {

void collectGroups(const platform::View& view, std::vector<std::string>& groups) {
  std::string group;
  for (const auto& subview : view.subviews()) {
    if (subview->isHidden()) continue;
    const auto* field = dynamic_cast<const platform::TextField*>(subview.get());
    if (!field) continue;
    if (field->stringValue().empty()) continue;
    if (!group.empty()) group += ' ';
    group += field->stringValue();
  }
  if (!group.empty()) groups.push_back(std::move(group));
  for (const auto& subview : view.subviews())
    if (!subview->isHidden() && !dynamic_cast<const platform::TextField*>(subview.get()))
      collectGroups(*subview, groups);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string statusText(const platform::View& view) {
  std::vector<std::string> groups;
  collectGroups(view, groups);
  std::string text;
  for (const auto& group : groups) {
    if (!text.empty()) text += " \u00b7 ";
    text += group;
  }
  return text;
}

std::string statusTextGuide(const std::string& text) {
  std::string guide;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDigit(text[i])) {
      guide += text[i];
      continue;
    }
    guide += "100";
    while (i + 1 < text.size() && isDigit(text[i + 1])) ++i;
  }
  return guide;
}

}  // namespace velmora::linux_platform
