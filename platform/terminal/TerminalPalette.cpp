#include "platform/terminal/TerminalPalette.h"

namespace velmora::terminal {

std::array<short, 3> figurePalette(int colors) {
  // The theme's own colours cannot be relied on where there is a choice:
  // xterm's yellow3 reads 1.7:1 on white, Tango's yellow 2.5:1, and bold text
  // often takes their bright forms. WCAG contrast of the cube entries on black
  // (#000) and white (#fff): 28 #008700 4.47 and 4.70, 166 #d75f00 5.53 and
  // 3.80, 160 #d70000 3.89 and 5.40.
  if (colors == 256) return {28, 166, 160};
  // Yellow is as close to orange as eight colours come, and unlike green or red.
  return {2, 3, 1};
}

}  // namespace velmora::terminal
