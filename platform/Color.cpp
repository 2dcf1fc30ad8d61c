#include "platform/Color.h"

namespace velmora::platform {

Rgb srgb(Color color, Appearance appearance) {
  const bool dark = appearance == Appearance::Dark;
  switch (color) {
    case Color::SystemGreen: return dark ? Rgb{60, 205, 95} : Rgb{35, 170, 70};
    case Color::SystemOrange: return dark ? Rgb{255, 165, 30} : Rgb{235, 135, 0};
    case Color::SystemRed: return dark ? Rgb{255, 80, 70} : Rgb{215, 40, 35};
    case Color::Label: break;
  }
  return dark ? Rgb{235, 235, 235} : Rgb{28, 28, 30};
}

const char* colorName(Color color) {
  switch (color) {
    case Color::SystemGreen: return "systemGreen";
    case Color::SystemOrange: return "systemOrange";
    case Color::SystemRed: return "systemRed";
    case Color::Label: break;
  }
  return "label";
}

}  // namespace velmora::platform
