#pragma once

#include <array>

namespace velmora::terminal {

// The terminal colour numbers the figures are drawn in, by level: green,
// orange, red. `colors` is the number of colours the terminal description
// gives (terminfo's `colors`).
//
// On a 256-colour terminal they are entries of its colour cube, the same shade
// whatever the theme, each at 3:1 or more on black and on white; elsewhere
// (8, 16 or 88 colours, or direct colour, which reads numbers from 8 on as
// RGB values) the theme's own green, yellow and red, which a theme picks to
// read on its background.
std::array<short, 3> figurePalette(int colors);

}  // namespace velmora::terminal
