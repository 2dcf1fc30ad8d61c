#pragma once

#include <string>

namespace velmora::linux_platform {

// Starts the executable at `path` with no arguments and no shell, in a session of
// its own (no controlling terminal, its own process group), standard streams on
// /dev/null and no other descriptor open, default signal dispositions and an
// empty signal mask. The program is
// not our child once this returns, so a long-running caller never collects
// zombies. True when it was started; false when it could not be run at all
// (missing, not executable, not a runnable file).
bool launchDetached(const std::string& path);

}  // namespace velmora::linux_platform
