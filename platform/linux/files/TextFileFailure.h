#pragma once

#include <string>

#include "platform/linux/files/TextFile.h"

namespace velmora::linux_platform {

// The words for a failed step of reading or writing a text file, as the lines of
// the settings, the autostart entry and the instance lock give them: the step,
// the file or folder it was at, and the system's text for the errno, or ours
// where the errno stands for a refusal of our own ("larger than 1 MiB").
std::string describeTextFileFailure(const TextFileResult& failure);

}  // namespace velmora::linux_platform
