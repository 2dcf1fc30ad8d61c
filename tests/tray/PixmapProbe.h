#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"

namespace velmora::testing {

// Whether a column range of a protocol pixmap holds a clearly visible pixel of `rgb`.
inline bool showsColor(const tray::Pixmap& pixmap, int fromX, int toX, platform::Rgb rgb) {
  for (int y = 0; y < pixmap.height; ++y) {
    for (int x = std::max(fromX, 0); x < std::min(toX, pixmap.width); ++x) {
      const auto* p = &pixmap.argb[static_cast<std::size_t>((y * pixmap.width + x) * 4)];
      if (p[0] >= 160 && std::abs(p[1] - rgb.red) <= 24 && std::abs(p[2] - rgb.green) <= 24 &&
          std::abs(p[3] - rgb.blue) <= 24)
        return true;
    }
  }
  return false;
}

inline std::vector<std::pair<int, int>> sizesOf(const std::vector<tray::Pixmap>& pixmaps) {
  std::vector<std::pair<int, int>> sizes;
  for (const auto& p : pixmaps) sizes.emplace_back(p.width, p.height);
  return sizes;
}

}  // namespace velmora::testing
