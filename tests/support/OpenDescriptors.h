#pragma once

#include <filesystem>

namespace velmora::testing {

// How many descriptors this process has open now, the one the count reads included.
inline long openDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace velmora::testing
