#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::linux_platform {

// The lines of a text file's content, without their '\n'; a last line without
// one is a line all the same, and a final '\n' starts no empty line.
std::vector<std::string> linesOf(std::string_view text);

}  // namespace velmora::linux_platform
