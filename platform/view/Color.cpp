#include "platform/view/Color.h"

namespace velmora::platform {

Rgb srgb(Color color, Appearance appearance) {
  const bool dark = appearance == Appearance::Dark;
  // Each form reads at 4.5:1 or more on a bar of its kind (#202020 dark,
  // #f0f0f0 light), so the light forms are deep and the dark forms bright.
  switch (color) {
    case Color::SystemGreen: return dark ? Rgb{60, 205, 95} : Rgb{0, 115, 45};
    case Color::SystemOrange: return dark ? Rgb{255, 165, 30} : Rgb{160, 82, 0};
    case Color::SystemRed: return dark ? Rgb{255, 80, 70} : Rgb{190, 25, 25};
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
