#pragma once

#include <string_view>

namespace velmora::linux_platform {

// Writes all of `text` to `fd`, going on after interruptions and partial
// writes. False when the descriptor takes no more.
bool writeAll(int fd, std::string_view text);

}  // namespace velmora::linux_platform
