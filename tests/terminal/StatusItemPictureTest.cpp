#include <gtest/gtest.h>

#include "platform/terminal/StatusItemPicture.h"

using namespace velmora::platform;
using velmora::terminal::StatusItemPicture;
using velmora::terminal::TextRun;

namespace {

// Three widgets of 28 x 22 points in a stack, each a title above a value.
struct Bar {
  StatusItem item{84};
  std::shared_ptr<StackView> stack = std::make_shared<StackView>(Rect{{0, 0}, {84, 22}});
  std::shared_ptr<View> widgets[3];
  std::shared_ptr<TextField> values[3];

  Bar() {
    const char* titles[] = {"CPU", "Memory", "Disk"};
    for (int i = 0; i < 3; ++i) {
      widgets[i] = std::make_shared<View>(Rect{{0, 0}, {28, 22}});
      auto title = std::make_shared<TextField>(Rect{{0, 0}, {28, 11}});
      title->setStringValue(titles[i]);
      values[i] = std::make_shared<TextField>(Rect{{0, 11}, {28, 11}});
      values[i]->setStringValue(std::to_string(i + 1) + "%");
      widgets[i]->addSubview(title);
      widgets[i]->addSubview(values[i]);
      stack->addSubview(widgets[i]);
    }
    item.button()->addSubview(stack);
  }
  StatusItemPicture picture(const std::vector<std::string>& icon = {}) { return StatusItemPicture::of(item, icon); }
};

TEST(StatusItemPicture, WidgetsSitSideBySideTitleAboveCentredValue) {
  Bar bar;
  const auto picture = bar.picture();
  EXPECT_EQ(picture.width(), 24);
  const std::vector<TextRun> expected{
      {0, 2, "CPU"}, {1, 3, "1%"}, {0, 9, "Memory"}, {1, 11, "2%"}, {0, 18, "Disk"}, {1, 19, "3%"},
  };
  EXPECT_EQ(picture.runs(), expected);
}

TEST(StatusItemPicture, WidthFollowsLengthNotText) {
  Bar bar;
  bar.values[0]->setStringValue("100%");
  const auto wide = bar.picture();
  bar.values[0]->setStringValue("0%");
  const auto narrow = bar.picture();
  EXPECT_EQ(wide.width(), narrow.width());
  EXPECT_EQ(wide.runs()[2], narrow.runs()[2]) << "the next widget must not move";
}

TEST(StatusItemPicture, HiddenWidgetsVanishAndTheLengthClips) {
  struct Case {
    bool hidden[3];
    double length;
    int width;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {{false, true, false}, 56, 16, {"CPU", "Disk"}},
      {{true, true, false}, 28, 8, {"Disk"}},
      // A length shorter than the shown widgets shows only what fits.
      {{false, false, false}, 28, 8, {"CPU"}},
      {{true, true, true}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    Bar bar;
    for (int i = 0; i < 3; ++i) bar.widgets[i]->setHidden(c.hidden[i]);
    bar.item.setLength(c.length);
    const auto picture = bar.picture();
    EXPECT_EQ(picture.width(), c.width);
    std::vector<std::string> titles;
    for (const auto& run : picture.runs())
      if (run.row == 0) titles.push_back(run.text);
    EXPECT_EQ(titles, c.titles) << "length " << c.length;
    for (const auto& run : picture.runs()) EXPECT_LE(run.column + static_cast<int>(run.text.size()), c.width);
  }
}

TEST(StatusItemPicture, CarriesEachLabelsColourAndWeight) {
  Bar bar;
  bar.values[1]->setTextColor(Color::SystemRed);
  bar.values[2]->setBold(true);
  const auto runs = bar.picture().runs();
  EXPECT_EQ(runs[3].color, Color::SystemRed);
  EXPECT_EQ(runs[1].color, Color::Label);
  EXPECT_TRUE(runs[5].bold);
  EXPECT_FALSE(runs[3].bold);
}

TEST(StatusItemPicture, LongTextIsCutToItsFieldWithoutSplittingCharacters) {
  Bar bar;
  bar.values[0]->setStringValue("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
  const auto runs = bar.picture().runs();
  EXPECT_EQ(runs[1].column, 0);
  EXPECT_EQ(runs[1].text, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
}

TEST(StatusItemPicture, SquareItemShowsItsIconInstead) {
  Bar bar;
  bar.stack->removeFromSuperview();
  bar.item.setLength(squareStatusItemLength);
  bar.item.button()->setImage(Image{"tray_icon", "/res"});
  const auto picture = bar.picture({"/\\/", "VM", "ignored third row"});
  EXPECT_EQ(picture.width(), 3);
  const std::vector<TextRun> expected{{0, 0, "/\\/"}, {1, 0, "VM"}};
  EXPECT_EQ(picture.runs(), expected);
}

TEST(StatusItemPicture, ItemWithoutButtonIsEmpty) {
  struct Buttonless : StatusItem {
    using StatusItem::StatusItem;
    StatusBarButton* button() override { return nullptr; }
  } item(56);
  const auto picture = StatusItemPicture::of(item, {});
  EXPECT_EQ(picture.width(), 16);
  EXPECT_TRUE(picture.runs().empty());
}

}  // namespace
