#pragma once

#include <cstdint>
#include <vector>

namespace velmora::tray {

// One image of an icon as the StatusNotifierItem protocol carries it:
// ARGB32, not premultiplied, each pixel's bytes in network order (A, R, G, B).
struct Pixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
  bool operator==(const Pixmap&) const = default;
};

}  // namespace velmora::tray
