#pragma once

#include "platform/services/UserDefaults.h"

namespace velmora::platform {

// Chooses the process's user defaults; each program's main calls it before
// anything reads the settings. `defaults` must live until the process ends.
void setStandardUserDefaults(UserDefaults& defaults);

// The defaults chosen with setStandardUserDefaults. When none were chosen, the
// settings are kept in memory for this run only (and that is said once on
// standard error), so the program still runs.
UserDefaults& standardUserDefaults();

}  // namespace velmora::platform
