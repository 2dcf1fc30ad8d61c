#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <string>
#include <string_view>

namespace velmora::linux_platform {

// What a user can do about a Velmora that waits, unseen, for a tray host: end
// it by its process id and start one in a terminal, which shows the bar.
// Said alike by the waiting Velmora itself and by a second start that finds it.

// "end <whom> with `kill <pid>`, then run Velmora in a terminal"
std::string endItAndRunInATerminal(pid_t pid, std::string_view whom);

// Why no tray shows it, in the words the line and the notification share:
// what GNOME needs, and the trays Debian ships that take no StatusNotifierItems.
extern const char* const traysThatShowNoItem;

// What a second start says on standard error: that Velmora is already running,
// and, when the running one only waits for a tray host, that too and how to
// end it. The bus daemon tells which: the name `identifier`'s owner holds its
// item's name while no panel's watcher is on the bus.
std::string alreadyRunningLine(sd_bus* bus, const std::string& identifier);

}  // namespace velmora::linux_platform
