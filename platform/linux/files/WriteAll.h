#pragma once

#include <string_view>

namespace velmora::linux_platform {

// Writes all of `text` to `fd`, going on after interruptions and partial
// writes. Returns 0, or the negative errno of the write that failed (-EIO for
// one that took nothing, which sets no errno).
int writeAll(int fd, std::string_view text);

}  // namespace velmora::linux_platform
