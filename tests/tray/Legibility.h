#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"
#include "tests/support/Contrast.h"

namespace velmora::testing {

// How a drawing reads on a panel, from its pixels as the panel shows them
// (each blended over the panel colour).
struct Ink {
  // Contrast between the panel and the drawing's solid ink: the mean of the
  // pixels it covers at least 90%, where its colour is laid down in full.
  double contrast = 1;
  // The share of the drawing's pixels that are solid. Strokes thinner than a
  // pixel are all fringe and read faint, whatever their colour: a text whose
  // solid share is small does not count as legible.
  double solidShare = 0;
};

inline Ink inkOn(const tray::Pixmap& pixmap, platform::Rgb panel) {
  const double panelLuminance = luminance(panel.red, panel.green, panel.blue);
  double solidLuminance = 0;
  int touched = 0, solid = 0;
  for (std::size_t i = 0; i + 3 < pixmap.argb.size(); i += 4) {
    const double alpha = pixmap.argb[i] / 255.0;
    if (alpha == 0) continue;
    ++touched;
    if (alpha < 0.9) continue;
    const auto blend = [&](std::uint8_t ink, std::uint8_t under) { return alpha * ink + (1 - alpha) * under; };
    solidLuminance += luminance(blend(pixmap.argb[i + 1], panel.red), blend(pixmap.argb[i + 2], panel.green),
                                blend(pixmap.argb[i + 3], panel.blue));
    ++solid;
  }
  Ink ink;
  if (solid == 0) return ink;
  ink.contrast = contrastRatio(solidLuminance / solid, panelLuminance);
  ink.solidShare = static_cast<double>(solid) / touched;
  return ink;
}

// The share of solid pixels below which a text reads faint.
inline constexpr double legibleSolidShare = 0.15;

}  // namespace velmora::testing
