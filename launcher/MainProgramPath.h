#pragma once

#include <optional>
#include <string>

namespace velmora::launcher {

// The path of Velmora's executable, given the path of the launcher's own bundle,
// which lies in Velmora.app/Contents/Library/LoginItems: three components are
// dropped and "MacOS", "Velmora" appended. None when the bundle path is too short
// to leave an absolute folder behind.
std::optional<std::string> mainProgramPath(const std::string& launcherBundlePath);

}  // namespace velmora::launcher
