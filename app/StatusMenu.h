#pragma once

#include <memory>

#include "platform/services/Application.h"
#include "platform/view/Menu.h"
#include "state/Store.h"

namespace velmora::app {

// The status item's menu: "CPU", "Memory", "Disk", a separator, "Colors", a
// separator, "Quit Velmora". The four switches start from the store's choices
// and run `toggleStatus`; the quit item terminates `application`.
std::shared_ptr<platform::Menu> buildStatusMenu(const Store& store, platform::MenuItem::Action toggleStatus,
                                                platform::Application& application);

// Flips the picked switch, writes the new choice into its cell and, for the
// three widgets, moves activeWidgets one step the same way afterwards.
void toggleStatus(Store& store, platform::MenuItem& sender);

}  // namespace velmora::app
