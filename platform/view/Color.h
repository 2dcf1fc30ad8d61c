#pragma once

#include <cstdint>

namespace velmora::platform {

// The named colours the display uses; front ends turn a name into pixels.
enum class Color : std::uint8_t {
  Label,
  SystemGreen,
  SystemOrange,
  SystemRed,
};

// Whether the bar the item sits on is light or dark; the label colour follows it.
enum class Appearance : std::uint8_t { Light, Dark };

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Fixed sRGB values for each named colour.
Rgb srgb(Color color, Appearance appearance);

const char* colorName(Color color);

}  // namespace velmora::platform
