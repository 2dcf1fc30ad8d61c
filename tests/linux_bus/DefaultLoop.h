#pragma once

#include <systemd/sd-event.h>

#include <chrono>
#include <functional>

#include "platform/linux/SdHandles.h"

namespace velmora::testing {

// Runs `loop` until `condition` holds or `timeout` passes.
inline bool runLoopUntil(sd_event* loop, const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool met = condition();
  while (!met && std::chrono::steady_clock::now() < deadline) {
    sd_event_run(loop, 20'000);
    met = condition();
  }
  return met;
}

// Runs the thread's default sd-event loop (the one a bus is attached to when
// given no other) until `condition` holds or `timeout` passes.
inline bool runDefaultLoopUntil(const std::function<bool()>& condition,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  sd_event* loop = nullptr;
  if (sd_event_default(&loop) < 0) return false;
  const linux_platform::EventLoopRef loopRef(loop);
  return runLoopUntil(loop, condition, timeout);
}

}  // namespace velmora::testing
