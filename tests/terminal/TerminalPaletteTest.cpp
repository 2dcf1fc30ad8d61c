#include <gtest/gtest.h>

#include <curses.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "platform/terminal/TerminalPalette.h"
#include "platform/view/Color.h"
#include "tests/support/CaseName.h"
#include "tests/support/Contrast.h"

using velmora::terminal::figurePalette;

namespace {

// What xterm shows for a colour number of its fixed part: the 6 x 6 x 6 cube
// (16 to 231) and the grey ramp (232 to 255). Entries 0 to 15 are the theme's.
std::optional<velmora::platform::Rgb> fixedXtermColor(short index) {
  if (index < 16 || index > 255) return std::nullopt;
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return velmora::platform::Rgb{grey, grey, grey};
  }
  const auto level = [](int step) { return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step); };
  const int cube = index - 16;
  return velmora::platform::Rgb{level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

double contrastOn(velmora::platform::Rgb colour, double background) {
  return velmora::testing::contrastRatio(velmora::testing::luminance(colour.red, colour.green, colour.blue),
                                         background);
}

struct PaletteCase {
  const char* name;
  int colors;
  // The theme's own green, yellow and red; otherwise fixed shades.
  bool theme;
};

class FigurePaletteTest : public ::testing::TestWithParam<PaletteCase> {};

// Green, orange and red stay three colours the terminal has, and read: the
// theme's own where it may remap them, fixed shades at 3:1 on black and white.
TEST_P(FigurePaletteTest, ThreeDistinctColoursThatRead) {
  const PaletteCase& c = GetParam();
  const std::array<short, 3> palette = figurePalette(c.colors);
  EXPECT_EQ(std::set<short>(palette.begin(), palette.end()).size(), 3u);
  for (short entry : palette) {
    EXPECT_GE(entry, 0);
    EXPECT_LT(entry, c.colors);
  }
  if (c.theme) {
    EXPECT_EQ(palette, (std::array<short, 3>{COLOR_GREEN, COLOR_YELLOW, COLOR_RED}));
    return;
  }
  for (short entry : palette) {
    SCOPED_TRACE(entry);
    const auto shown = fixedXtermColor(entry);
    ASSERT_TRUE(shown) << "a fixed shade, whatever the theme";
    EXPECT_GE(contrastOn(*shown, velmora::testing::luminance(0, 0, 0)), 3.0);
    EXPECT_GE(contrastOn(*shown, velmora::testing::luminance(255, 255, 255)), 3.0);
  }
}

// Direct-colour terminals read numbers from 8 on as RGB values (28 would be
// #00001c, black on black), so they take the theme's colours too.
const PaletteCase paletteCases[] = {
    {"EightColours", 8, true},         {"SixteenColours", 16, true},
    {"EightyEightColours", 88, true},  {"TwoHundredFiftySixColours", 256, false},
    {"DirectColour", 0x1000000, true},
};
INSTANTIATE_TEST_SUITE_P(Counts, FigurePaletteTest, ::testing::ValuesIn(paletteCases), velmora::testing::caseName);

}  // namespace
