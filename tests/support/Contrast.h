#pragma once

#include <algorithm>
#include <cmath>

namespace velmora::testing {

// The relative luminance of an sRGB colour, as contrast ratios are defined on.
inline double luminance(double red, double green, double blue) {
  const auto linear = [](double channel) {
    channel /= 255;
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

inline double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace velmora::testing
