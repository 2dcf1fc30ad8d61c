#include "platform/xembed/MenuPicture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/tray/TextFaces.h"
#include "tests/support/CaseName.h"
#include "tests/support/Contrast.h"
#include "tests/xembed/StatusMenuFixture.h"

namespace velmora::xembed {
namespace {

using platform::Appearance;
using platform::Rgb;

Rgb at(const tray::Pixmap& picture, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 4;
  return {picture.argb[i + 1], picture.argb[i + 2], picture.argb[i + 3]};
}

// Pixels in the box unlike `background`.
int inkIn(const tray::Pixmap& picture, int left, int top, int right, int bottom, Rgb background) {
  int ink = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) ink += at(picture, x, y) == background ? 0 : 1;
  return ink;
}

TEST(MenuPicture, HighlightsOnlyTheSelectedRow) {
  const auto menu = statusLikeMenu();
  const MenuGeometry geometry(*menu);
  const MenuColors colors = menuColors(Appearance::Dark);
  const tray::Pixmap picture = drawMenu(*menu, geometry, 4, Appearance::Dark);
  ASSERT_EQ(picture.width, MenuGeometry::width);
  ASSERT_EQ(picture.height, geometry.height());
  const int right = MenuGeometry::width - 3;
  EXPECT_EQ(at(picture, right, geometry.row(4).top + 1), colors.highlight);
  EXPECT_EQ(at(picture, right, geometry.row(0).top + 1), colors.background);
  EXPECT_EQ(at(picture, 0, 0), colors.border);
}

TEST(MenuPicture, ChecksTheSwitchesThatAreOnAndWritesEveryTitle) {
  const auto menu = statusLikeMenu();
  const MenuGeometry geometry(*menu);
  for (Appearance appearance : {Appearance::Dark, Appearance::Light}) {
    const MenuColors colors = menuColors(appearance);
    const tray::Pixmap picture = drawMenu(*menu, geometry, std::nullopt, appearance);
    const auto check = [&](std::size_t index) {
      const auto row = geometry.row(index);
      return inkIn(picture, MenuGeometry::border, row.top, MenuGeometry::checkColumn, row.top + row.height,
                   colors.background);
    };
    EXPECT_GT(check(0), 10);
    EXPECT_GT(check(2), 10);
    EXPECT_EQ(check(4), 0) << "Colors is off";
    EXPECT_EQ(check(6), 0) << "Quit Velmora is no switch";
    for (std::size_t index : {0, 1, 2, 4, 6}) {
      const auto row = geometry.row(index);
      EXPECT_GT(inkIn(picture, MenuGeometry::checkColumn, row.top, MenuGeometry::width - 1, row.top + row.height,
                      colors.background),
                20)
          << "title of item " << index;
    }
  }
}

TEST(MenuPicture, LongerTitlesTakeMoreInk) {
  // Each letter is drawn from its own mask: "Quit Velmora" has more than "CPU".
  const auto menu = statusLikeMenu();
  const MenuGeometry geometry(*menu);
  const MenuColors colors = menuColors(Appearance::Dark);
  const tray::Pixmap picture = drawMenu(*menu, geometry, std::nullopt, Appearance::Dark);
  const auto title = [&](std::size_t index) {
    const auto row = geometry.row(index);
    return inkIn(picture, MenuGeometry::checkColumn, row.top, MenuGeometry::width - 1, row.top + row.height,
                 colors.background);
  };
  EXPECT_GT(title(6), title(0));
}

double luminanceOf(Rgb colour) { return testing::luminance(colour.red, colour.green, colour.blue); }

// The highest contrast any pixel of the box has against `ground`: the title's
// strokes, wherever its glyphs are drawn full.
double strongestInk(const tray::Pixmap& picture, int left, int top, int right, int bottom, Rgb ground) {
  double strongest = 1;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      strongest = std::max(strongest, testing::contrastRatio(luminanceOf(at(picture, x, y)), luminanceOf(ground)));
  return strongest;
}

struct LookCase {
  const char* name;
  Appearance appearance;
  bool darkBackground;
};

class MenuLook : public ::testing::TestWithParam<LookCase> {};

// Each title reads at 4.5:1 on the menu and on the highlight, and the
// highlighted row stands out at 3:1, in the look the desktop prefers; all
// measured on the picture's own pixels.
TEST_P(MenuLook, FollowsThePreferenceAndReads) {
  const auto menu = statusLikeMenu();
  const MenuGeometry geometry(*menu);
  const int right = MenuGeometry::width - MenuGeometry::border;
  const auto background = [&](const tray::Pixmap& picture) { return at(picture, right - 2, geometry.row(1).top + 1); };
  const double ground = luminanceOf(background(drawMenu(*menu, geometry, std::nullopt, GetParam().appearance)));
  EXPECT_EQ(ground < 0.1, GetParam().darkBackground) << "background luminance " << ground;
  EXPECT_EQ(ground > 0.8, !GetParam().darkBackground) << "background luminance " << ground;
  for (std::size_t index : {0, 1, 2, 4, 6}) {
    const auto row = geometry.row(index);
    const int titleLeft = MenuGeometry::border + MenuGeometry::checkColumn;
    const tray::Pixmap plain = drawMenu(*menu, geometry, std::nullopt, GetParam().appearance);
    const Rgb plainGround = background(plain);
    EXPECT_GE(strongestInk(plain, titleLeft, row.top, right, row.top + row.height, plainGround), 4.5)
        << "title of item " << index;
    const tray::Pixmap lit = drawMenu(*menu, geometry, index, GetParam().appearance);
    const Rgb highlight = at(lit, right - 2, row.top + 1);
    EXPECT_GE(testing::contrastRatio(luminanceOf(highlight), luminanceOf(plainGround)), 3.0)
        << "highlight of item " << index;
    EXPECT_GE(strongestInk(lit, titleLeft, row.top, right, row.top + row.height, highlight), 4.5)
        << "highlighted title of item " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, MenuLook,
                         ::testing::Values(LookCase{"Dark", Appearance::Dark, true},
                                           LookCase{"Light", Appearance::Light, false}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::xembed
