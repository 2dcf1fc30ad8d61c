#include "platform/terminal/TerminalProbe.h"

#include <curses.h>
#include <term.h>

namespace velmora::linux_platform {

bool terminalCanBeDrawn(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return false;
  const char* cursorAddress = tigetstr("cup");
  const bool canPlaceCursor = cursorAddress && cursorAddress != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return canPlaceCursor;
}

}  // namespace velmora::linux_platform
