#pragma once

#include <filesystem>
#include <string>

namespace velmora::testing {

// The whole content of a file, or "" when it cannot be read.
std::string fileText(const std::filesystem::path& path);

}  // namespace velmora::testing
