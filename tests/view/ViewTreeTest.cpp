#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/services/PathComponents.h"
#include "platform/view/Menu.h"
#include "platform/view/StatusBar.h"
#include "platform/view/View.h"

using namespace velmora::platform;

namespace {

std::shared_ptr<View> widget() { return std::make_shared<View>(Rect{{0, 0}, {28, 22}}); }

struct Stack {
  std::shared_ptr<StackView> stack = std::make_shared<StackView>(Rect{{0, 0}, {84, 22}});
  std::shared_ptr<View> a = widget(), b = widget(), c = widget();
  Stack() {
    stack->addSubview(a);
    stack->addSubview(b);
    stack->addSubview(c);
  }
};

TEST(StackView, HiddenSubviewsTakeNoRoom) {
  struct Case {
    bool hideA, hideB, hideC;
    double xA, xB, xC;
  };
  const Case cases[] = {
      {false, false, false, 0, 28, 56},
      {false, true, false, 0, 28, 28},
      {true, false, false, 0, 0, 28},
      {true, true, false, 0, 28, 0},
  };
  for (const auto& c : cases) {
    Stack s;
    s.a->setHidden(c.hideA);
    s.b->setHidden(c.hideB);
    s.c->setHidden(c.hideC);
    if (!c.hideA) {
      EXPECT_EQ(s.a->frame().origin.x, c.xA);
    }
    if (!c.hideB) {
      EXPECT_EQ(s.b->frame().origin.x, c.xB);
    }
    if (!c.hideC) {
      EXPECT_EQ(s.c->frame().origin.x, c.xC);
    }
  }
}

TEST(View, ChangesReachTheRootHandlerAndSubviewsMoveBetweenParents) {
  Stack s;
  auto label = std::make_shared<TextField>(Rect{{0, 0}, {28, 11}});
  s.a->addSubview(label);
  int changes = 0;
  s.stack->setChangeHandler([&] { ++changes; });
  label->setStringValue("53%");
  EXPECT_GT(changes, 0);
  const int before = changes;
  label->setStringValue("53%");  // same text: nothing to redraw
  EXPECT_EQ(changes, before);

  s.b->addSubview(label);
  EXPECT_TRUE(s.a->subviews().empty());
  ASSERT_EQ(s.b->subviews().size(), 1u);
  EXPECT_EQ(label->superview(), s.b.get());
  label->removeFromSuperview();
  EXPECT_EQ(label->superview(), nullptr);
  EXPECT_TRUE(s.b->subviews().empty());
}

TEST(StatusItem, ButtonChangesAndLengthReachTheItemHandler) {
  StatusItem item(84);
  int changes = 0;
  item.setChangeHandler([&] { ++changes; });
  item.setLength(56);
  item.button()->setImage(Image{"tray_icon", "/r"});
  auto view = std::make_shared<TextField>();
  item.button()->addSubview(view);
  const int before = changes;
  view->setStringValue("1%");
  EXPECT_EQ(item.length(), 56);
  EXPECT_GE(before, 3);
  EXPECT_EQ(changes, before + 1);
}

// Front ends that draw the content and not the figures' records skip the
// changes of the records alone by the content revision: any change of what
// the content shows must move it on, a change of the records alone must not.
TEST(StatusItem, TheContentRevisionMovesWithTheContentAndNotWithTheFigures) {
  StatusItem item(84);
  item.setChangeHandler([] {});
  auto content = std::make_shared<View>();
  auto label = std::make_shared<TextField>();
  content->addSubview(label);
  item.button()->addSubview(content);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  StatusFigure figure;
  figure.text = "5%";
  const Case cases[] = {
      {"new figures' records", [&] { item.setFigures({figure}); }, false},
      {"a label's text", [&] { label->setStringValue("5%"); }, true},
      {"a label's colour", [&] { label->setTextColor(Color::SystemRed); }, true},
      {"a hidden subview", [&] { content->setHidden(true); }, true},
      {"the length", [&] { item.setLength(56); }, true},
      {"the menu", [&] { item.setMenu(std::make_shared<Menu>()); }, true},
      {"the button's image",
       [&] {
         item.button()->setImage(Image{"tray_icon", "/r"});
       },
       true},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = item.contentRevision();
    c.change();
    EXPECT_EQ(item.contentRevision() != before, c.moves) << c.what;
  }
}

TEST(MenuItem, PerformRunsTheActionWithTheItemAndReportsStateChanges) {
  Menu menu;
  MenuItem* picked = nullptr;
  auto item = std::make_shared<MenuItem>("CPU", [&](MenuItem& i) { picked = &i; });
  menu.addItem(item);
  menu.addItem(MenuItem::separatorItem());
  std::vector<std::string> changed;
  menu.setItemChangeHandler([&](const MenuItem& i) { changed.push_back(i.title()); });
  item->perform();
  EXPECT_EQ(picked, item.get());
  item->setState(ControlState::On);
  EXPECT_EQ(changed, std::vector<std::string>{"CPU"});
  EXPECT_TRUE(menu.items()[1]->isSeparator());
  menu.items()[1]->perform();  // separators do nothing
}

TEST(PathComponents, SplitAndJoin) {
  struct Case {
    std::string path;
    std::vector<std::string> components;
    std::string joined;
  };
  const Case cases[] = {
      {"/a/b/c", {"/", "a", "b", "c"}, "/a/b/c"},
      {"/a//b/", {"/", "a", "b"}, "/a/b"},
      {"/", {"/"}, "/"},
      {"rel/x", {"rel", "x"}, "rel/x"},
      {"/with space/it's", {"/", "with space", "it's"}, "/with space/it's"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathComponents(c.path), c.components) << c.path;
    EXPECT_EQ(pathWithComponents(c.components), c.joined) << c.path;
  }
}

}  // namespace
