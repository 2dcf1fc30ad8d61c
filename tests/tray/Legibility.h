#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"
#include "tests/support/Contrast.h"

namespace velmora::testing {

// One mark a drawing lays down in one ink: a run of touching pixels (a
// glyph, a part of one, a bar) that are mostly that ink, as a panel of some
// colour shows the drawing laid over it.
struct Mark {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::size_t pixels = 0;
  // How the ink stands out from what lies directly around the mark: at each
  // step off its edge and out of its bounds, the strongest contrast within
  // three pixels (past the edge's own fringe), and of those the median: the
  // narrow gaps between glyphs are blends wherever a glyph sits.
  double contrast = 1;
};

// The marks of `ink` on `pixmap` laid over a panel of colour `panel`: pixels
// the drawing covers at least half in a colour near the ink (an ink's edge
// laid over a halo is a blend of both), grouped by touching sides and corners.
inline std::vector<Mark> marksOf(const tray::Pixmap& pixmap, platform::Rgb ink, platform::Rgb panel) {
  const int width = pixmap.width, height = pixmap.height;
  const auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x; };
  std::vector<double> shown(static_cast<std::size_t>(width) * height);
  std::vector<char> inked(shown.size(), 0);
  const double panelLuminance = luminance(panel.red, panel.green, panel.blue);
  const double inkLuminance = luminance(ink.red, ink.green, ink.blue);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &pixmap.argb[index(x, y) * 4];
      const double alpha = p[0] / 255.0;
      const std::uint8_t under[3] = {panel.red, panel.green, panel.blue};
      double rgb[3];
      for (int c = 0; c < 3; ++c) rgb[c] = alpha * p[c + 1] + (1 - alpha) * under[c];
      shown[index(x, y)] = luminance(rgb[0], rgb[1], rgb[2]);
      inked[index(x, y)] = alpha >= 0.5 && std::abs(p[1] - ink.red) <= 64 && std::abs(p[2] - ink.green) <= 64 &&
                           std::abs(p[3] - ink.blue) <= 64;
    }
  const auto shownAt = [&](int x, int y) {
    return x < 0 || y < 0 || x >= width || y >= height ? panelLuminance : shown[index(x, y)];
  };
  const auto inkedAt = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height && inked[index(x, y)]; };
  std::vector<char> seen(shown.size(), 0);
  std::vector<Mark> marks;
  for (int y0 = 0; y0 < height; ++y0)
    for (int x0 = 0; x0 < width; ++x0) {
      if (!inked[index(x0, y0)] || seen[index(x0, y0)]) continue;
      Mark mark{x0, y0, x0 + 1, y0 + 1, 0, 1};
      std::vector<std::pair<int, int>> pixels, stack{{x0, y0}};
      seen[index(x0, y0)] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        pixels.emplace_back(x, y);
        mark.left = std::min(mark.left, x), mark.top = std::min(mark.top, y);
        mark.right = std::max(mark.right, x + 1), mark.bottom = std::max(mark.bottom, y + 1);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (inkedAt(x + dx, y + dy) && !seen[index(x + dx, y + dy)]) {
              seen[index(x + dx, y + dy)] = 1;
              stack.emplace_back(x + dx, y + dy);
            }
      }
      // Steps out of the mark that lead out of its bounds: a glyph's
      // counters and hollows are too small to be what it is read against.
      std::vector<double> steps;
      constexpr int reach = 3;
      for (const auto& [x, y] : pixels) {
        constexpr int directions[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : directions) {
          const int endX = x + reach * d[0], endY = y + reach * d[1];
          if (inkedAt(x + d[0], y + d[1]) ||
              (endX >= mark.left && endX < mark.right && endY >= mark.top && endY < mark.bottom))
            continue;
          double strongest = 1;
          for (int step = 1; step <= reach; ++step)
            strongest = std::max(strongest, contrastRatio(inkLuminance, shownAt(x + step * d[0], y + step * d[1])));
          steps.push_back(strongest);
        }
      }
      mark.pixels = pixels.size();
      std::sort(steps.begin(), steps.end());
      mark.contrast = steps.empty() ? 1 : steps[steps.size() / 2];
      marks.push_back(mark);
    }
  return marks;
}

}  // namespace velmora::testing
