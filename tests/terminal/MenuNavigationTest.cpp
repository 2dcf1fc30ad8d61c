#include <gtest/gtest.h>

#include "platform/terminal/MenuFrame.h"
#include "platform/terminal/MenuSelection.h"

using namespace velmora::platform;
using velmora::terminal::MenuFrame;
using velmora::terminal::MenuSelection;

namespace {

// "-" is a separator, a leading "~" a disabled item.
std::shared_ptr<Menu> menuOf(const std::vector<std::string>& entries) {
  auto menu = std::make_shared<Menu>();
  for (const auto& entry : entries) {
    if (entry == "-") {
      menu->addItem(MenuItem::separatorItem());
      continue;
    }
    const bool disabled = entry.front() == '~';
    auto item = std::make_shared<MenuItem>(disabled ? entry.substr(1) : entry, [](MenuItem&) {});
    if (disabled) item->setEnabled(false);
    menu->addItem(item);
  }
  return menu;
}

TEST(MenuSelection, MovesSkipSeparatorsAndDisabledItemsAndWrap) {
  struct Case {
    std::vector<std::string> menu;
    std::string moves;  // d = down, u = up
    std::optional<std::size_t> selected;
  };
  const std::vector<std::string> status{"CPU", "Memory", "Disk", "-", "Colors", "-", "Quit Velmora"};
  const Case cases[] = {
      {status, "", 0},
      {status, "ddd", 4},
      {status, "dddd", 6},
      {status, "ddddd", 0},
      {status, "u", 6},
      {status, "uu", 4},
      {status, "uuu", 2},
      {{"-", "~Off", "First", "Second"}, "", 2},
      {{"-", "~Off", "First", "Second"}, "dd", 2},
      {{"-", "~Off", "First", "Second"}, "u", 3},
      {{"-", "~Off", "-"}, "", std::nullopt},
      {{"-", "~Off", "-"}, "dudu", std::nullopt},
      {{}, "du", std::nullopt},
  };
  for (const auto& c : cases) {
    auto menu = menuOf(c.menu);
    MenuSelection selection(*menu);
    for (char move : c.moves) move == 'd' ? selection.moveDown() : selection.moveUp();
    EXPECT_EQ(selection.index(), c.selected) << "moves '" << c.moves << "'";
  }
}

TEST(MenuSelection, APointerSelectsOnlyWhatCanBePickedAndMovesGoOnFromThere) {
  auto menu = menuOf({"CPU", "~Off", "-", "Colors", "Quit Velmora"});
  MenuSelection selection(*menu);
  selection.select(3);
  EXPECT_EQ(selection.index(), 3u);
  for (std::size_t unpickable : {1u, 2u, 5u, 99u}) {
    selection.select(unpickable);
    EXPECT_EQ(selection.index(), 3u) << "item " << unpickable;
  }
  selection.moveDown();
  EXPECT_EQ(selection.index(), 4u);
  selection.moveUp();
  selection.moveUp();
  EXPECT_EQ(selection.index(), 0u);
}

TEST(MenuFrame, SitsUnderTheItemAndStaysOnScreen) {
  auto menu = menuOf({"CPU", "Memory", "-", "Quit Velmora"});
  struct Case {
    int itemLeft, screen, left;
  };
  const Case cases[] = {{10, 80, 10}, {70, 80, 62}, {0, 10, 0}};
  for (const auto& c : cases) {
    const auto frame = MenuFrame::place(*menu, c.itemLeft, 2, c.screen);
    EXPECT_EQ(frame.width, MenuFrame::titleOffset + 12 + 2);
    EXPECT_EQ(frame.height, 6);
    EXPECT_EQ(frame.top, 2);
    EXPECT_EQ(frame.left, c.left) << "item at " << c.itemLeft << " on " << c.screen;
  }
}

TEST(MenuFrame, HitsRowsInsideTheBorderOnly) {
  auto menu = menuOf({"CPU", "-", "Quit"});
  const auto frame = MenuFrame::place(*menu, 20, 2, 80);
  struct Case {
    int row, column;
    std::optional<std::size_t> item;
    bool inside;
  };
  const Case cases[] = {
      {3, 22, 0, true},
      {4, 22, 1, true},
      {5, 25, 2, true},
      {2, 22, std::nullopt, true},
      {6, 22, std::nullopt, true},
      {3, 20, std::nullopt, true},
      {3, 19, std::nullopt, false},
      {7, 22, std::nullopt, false},
      {1, 22, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame.itemAt(c.row, c.column), c.item) << c.row << "," << c.column;
    EXPECT_EQ(frame.contains(c.row, c.column), c.inside) << c.row << "," << c.column;
  }
  EXPECT_EQ(frame.rowOf(2), 5);
}

}  // namespace
