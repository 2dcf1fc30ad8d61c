#pragma once

#include <cstddef>
#include <string>

namespace velmora::testing {

// Characters as a label draws them: a UTF-8 sequence counts once.
inline std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace velmora::testing
