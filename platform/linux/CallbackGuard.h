#pragma once

#include <cerrno>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

// Says on standard error that `what` failed and why; a failure to say it is
// dropped, since it happens where nothing may be thrown.
inline void reportCallbackFailure(const char* what, const char* why) noexcept {
  try {
    platform::reportError(std::string(what) + " failed: " + why);
  } catch (...) {
  }
}

// sd-bus and sd-event call the program's handlers from C frames, which an
// exception must not cross: it would end the program there. Every handler runs
// its work through guarded(), which returns what the work returns (0 for work
// that returns nothing) or, when it throws, says so and returns `failed`:
// - for sd-bus, a negative errno (the default): a call gets an error reply, any
//   other message counts as handled, and the connection goes on;
// - for sd-event, 0 where the source must go on (a repeating timer), or a
//   negative errno, with which sd-event turns the source off, so that a handler
//   that throws each time it runs cannot keep the loop spinning.
template <class Work>
int guarded(const char* what, Work&& work, int failed = -EIO) noexcept {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
      std::forward<Work>(work)();
      return 0;
    } else {
      return std::forward<Work>(work)();
    }
  } catch (const std::exception& error) {
    reportCallbackFailure(what, error.what());
  } catch (...) {
    reportCallbackFailure(what, "an exception of unknown type");
  }
  return failed;
}

}  // namespace velmora::linux_platform
