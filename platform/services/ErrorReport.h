#pragma once

#include <string_view>

namespace velmora::platform {

// The one way the programs tell the user about a failure or a state they must
// act on: one line on standard error, prefixed "velmora: ". Standard output is
// left to the figures' own lines.
void reportError(std::string_view message);

// As reportError, with the system's text for `error` (an errno value, positive
// or negated as sd-bus and sd-event return it) after a colon.
void reportErrno(int error, std::string_view message);

}  // namespace velmora::platform
