#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"

namespace velmora::testing {

// Whether the pixel (x, y) of a protocol pixmap is clearly visible in `rgb`.
inline bool pixelShows(const tray::Pixmap& pixmap, int x, int y, platform::Rgb rgb) {
  const auto* p = &pixmap.argb[static_cast<std::size_t>((y * pixmap.width + x) * 4)];
  return p[0] >= 160 && std::abs(p[1] - rgb.red) <= 24 && std::abs(p[2] - rgb.green) <= 24 &&
         std::abs(p[3] - rgb.blue) <= 24;
}

// Whether a column range of a protocol pixmap holds a clearly visible pixel of `rgb`.
inline bool showsColor(const tray::Pixmap& pixmap, int fromX, int toX, platform::Rgb rgb) {
  for (int y = 0; y < pixmap.height; ++y)
    for (int x = std::max(fromX, 0); x < std::min(toX, pixmap.width); ++x)
      if (pixelShows(pixmap, x, y, rgb)) return true;
  return false;
}

// Whether a protocol pixmap is drawn in the ink `rgb` inside a halo: the ink
// shows, and the drawing's outer edge (its visible pixels beside one that is
// not clearly visible) is all of a colour far from the ink.
inline bool showsInkInsideHalo(const tray::Pixmap& pixmap, platform::Rgb rgb) {
  const auto alphaAt = [&](int x, int y) {
    return x < 0 || y < 0 || x >= pixmap.width || y >= pixmap.height
               ? 0
               : pixmap.argb[static_cast<std::size_t>((y * pixmap.width + x) * 4)];
  };
  bool edgeSeen = false;
  for (int y = 0; y < pixmap.height; ++y)
    for (int x = 0; x < pixmap.width; ++x) {
      const bool edge = std::min({alphaAt(x - 1, y), alphaAt(x + 1, y), alphaAt(x, y - 1), alphaAt(x, y + 1)}) < 160;
      if (!edge || alphaAt(x, y) < 160) continue;
      const auto* p = &pixmap.argb[static_cast<std::size_t>((y * pixmap.width + x) * 4)];
      if (std::max({std::abs(p[1] - rgb.red), std::abs(p[2] - rgb.green), std::abs(p[3] - rgb.blue)}) < 128)
        return false;
      edgeSeen = true;
    }
  return edgeSeen && showsColor(pixmap, 0, pixmap.width, rgb);
}

// Whether a picture of the item is drawn for a panel of the look
// `appearance`: in its label colour inside a halo, not in the other look's.
inline bool drawnForLook(const tray::Pixmap& pixmap, platform::Appearance appearance) {
  const platform::Appearance other =
      appearance == platform::Appearance::Dark ? platform::Appearance::Light : platform::Appearance::Dark;
  return showsInkInsideHalo(pixmap, platform::srgb(platform::Color::Label, appearance)) &&
         !showsInkInsideHalo(pixmap, platform::srgb(platform::Color::Label, other));
}

inline std::vector<std::pair<int, int>> sizesOf(const std::vector<tray::Pixmap>& pixmaps) {
  std::vector<std::pair<int, int>> sizes;
  for (const auto& p : pixmaps) sizes.emplace_back(p.width, p.height);
  return sizes;
}

}  // namespace velmora::testing
