#pragma once

#include "platform/services/Console.h"
#include "platform/services/FileSystem.h"
#include "platform/services/HostCounters.h"
#include "platform/services/RunLoop.h"
#include "samplers/MachineReadings.h"
#include "state/Store.h"

namespace velmora {

// What the samplers read from and publish to; the program's composition code
// fills it with the real platform, tests with fakes.
struct SamplerServices {
  Store& store;
  platform::HostCounters& host;
  platform::FileSystem& fileSystem;
  platform::RunLoop& runLoop;
  platform::Console& console;
  // Where each sampler leaves its counters before it publishes the figure.
  MachineReadings& readings;
};

}  // namespace velmora
