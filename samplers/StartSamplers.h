#pragma once

#include "samplers/SamplerServices.h"

namespace velmora {

// Starts the CPU, memory and disk samplers on `services`. Each takes its first
// sample at once and lives on through its own timer.
void startSamplers(const SamplerServices& services);

}  // namespace velmora
