#include "platform/xembed/MenuPicture.h"

#include <gtest/gtest.h>

#include "platform/tray/TextFaces.h"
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

}  // namespace
}  // namespace velmora::xembed
