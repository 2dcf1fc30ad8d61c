#include "platform/xembed/MenuGeometry.h"

#include <gtest/gtest.h>

#include "tests/xembed/StatusMenuFixture.h"

namespace velmora::xembed {
namespace {

constexpr int row = MenuGeometry::rowHeight, separator = MenuGeometry::separatorHeight, border = MenuGeometry::border;

TEST(MenuGeometry, StacksItemRowsAndThinnerSeparatorRows) {
  const auto menu = statusLikeMenu();
  const MenuGeometry geometry(*menu);
  EXPECT_EQ(geometry.height(), 2 * border + 5 * row + 2 * separator);
  EXPECT_EQ(geometry.row(3).top, border + 3 * row);
  EXPECT_EQ(geometry.row(3).height, separator);
  EXPECT_EQ(geometry.row(6).top, border + 4 * row + 2 * separator);
}

struct HitCase {
  const char* name;
  int x, y;
  std::optional<std::size_t> item;
};

class MenuHit : public testing::TestWithParam<HitCase> {};

TEST_P(MenuHit, FindsTheItemUnderThePoint) {
  const auto menu = statusLikeMenu();
  EXPECT_EQ(MenuGeometry(*menu).itemAt(GetParam().x, GetParam().y), GetParam().item);
}

const int bottom = 2 * border + 5 * row + 2 * separator;
INSTANTIATE_TEST_SUITE_P(
    Points, MenuHit,
    testing::Values(HitCase{"FirstRowTop", 10, border, 0}, HitCase{"FirstRowLastPixel", 10, border + row - 1, 0},
                    HitCase{"SecondRowFirstPixel", 10, border + row, 1},
                    HitCase{"Separator", 10, border + 3 * row + 2, 3},
                    HitCase{"RowAfterSeparator", 10, border + 3 * row + separator, 4},
                    HitCase{"LastRow", MenuGeometry::width - 2, bottom - border - 1, 6},
                    HitCase{"TopBorder", 10, 0, std::nullopt}, HitCase{"BottomBorder", 10, bottom - 1, std::nullopt},
                    HitCase{"LeftBorder", 0, 30, std::nullopt},
                    HitCase{"RightBorder", MenuGeometry::width - 1, 30, std::nullopt},
                    HitCase{"Above", 10, -5, std::nullopt}, HitCase{"Below", 10, bottom + 3, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
  const char* name;
  int iconX, iconY, x, y;
};

class MenuPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(MenuPlace, StaysOnTheScreenNextToTheIcon) {
  const auto menu = statusLikeMenu();
  const MenuGeometry geometry(*menu);
  const auto at = geometry.place(GetParam().iconX, GetParam().iconY, 22, 800, 600);
  EXPECT_EQ(at.x, GetParam().x);
  EXPECT_EQ(at.y, GetParam().y == -1 ? GetParam().iconY - geometry.height() : GetParam().y);
}

// -1: above the icon.
INSTANTIATE_TEST_SUITE_P(Icons, MenuPlace,
                         testing::Values(PlaceCase{"TopBarBelowTheIcon", 100, 0, 100, 22},
                                         PlaceCase{"RightEdgeMovedLeft", 790, 0, 800 - MenuGeometry::width, 22},
                                         PlaceCase{"BottomBarAbove", 100, 578, 100, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::xembed
