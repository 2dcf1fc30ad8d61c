#pragma once

#include <chrono>
#include <memory>

#include "platform/services/RunLoop.h"

namespace velmora {

// Takes a sampler's first sample at once, then schedules one every `interval`.
// The timer holds the sampler, so it lives as long as the run loop.
template <class Sampler>
platform::Timer& readNowAndEvery(const std::shared_ptr<Sampler>& sampler, platform::RunLoop& runLoop,
                                 std::chrono::milliseconds interval) {
  sampler->read();
  return runLoop.scheduleRepeating(interval, [sampler] { sampler->read(); });
}

}  // namespace velmora
