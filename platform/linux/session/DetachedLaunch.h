#pragma once

#include <optional>
#include <string>

#include "platform/linux/FileDescriptor.h"

namespace velmora::linux_platform {

// A process descriptor (pidfd) of a program we started: it becomes readable once
// the program has ended, whoever collects it; -1 when the kernel could not give one.
using ProcessDescriptor = FileDescriptor;

// Starts the executable at `path` with no arguments and no shell, in a session of
// its own (no controlling terminal, its own process group), standard input on
// /dev/null, our own standard output and error (/dev/null where we have none),
// no other descriptor open, default signal dispositions and an empty signal
// mask. The program is not our child once this returns, so a long-running
// caller never collects zombies. Gives the program's process descriptor when it
// was started (an invalid one, reported on standard error, when the kernel has
// none to give); nothing when it could not be run at all (missing, not
// executable, not a runnable file).
std::optional<ProcessDescriptor> launchDetached(const std::string& path);

}  // namespace velmora::linux_platform
