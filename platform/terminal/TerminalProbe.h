#pragma once

namespace velmora::linux_platform {

// Whether the terminal on `fd` has a known type that can place the cursor.
// Asked before curses starts, because a screen that fails to start keeps
// memory curses never gives back.
bool terminalCanBeDrawn(int fd);

}  // namespace velmora::linux_platform
