#include "platform/terminal/MenuSelection.h"

namespace velmora::terminal {

MenuSelection::MenuSelection(const platform::Menu& menu) : menu_(menu) {
  const auto& items = menu_.items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (canPick(*items[i])) {
      index_ = i;
      break;
    }
}

void MenuSelection::move(int step) {
  const auto& items = menu_.items();
  const auto count = static_cast<long>(items.size());
  if (count == 0) return;
  long at = index_ ? static_cast<long>(*index_) : (step > 0 ? -1 : count);
  for (long tried = 0; tried < count; ++tried) {
    at = ((at + step) % count + count) % count;
    if (canPick(*items[static_cast<std::size_t>(at)])) {
      index_ = static_cast<std::size_t>(at);
      return;
    }
  }
}

}  // namespace velmora::terminal
