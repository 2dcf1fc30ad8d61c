#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "display/StatusBarView.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/ResourceFolder.h"

using velmora::Store;
using velmora::StatusBarView;
using velmora::fakes::FakeBundle;
using velmora::fakes::FakeUserDefaults;
using velmora::platform::Color;
using velmora::platform::colorName;
using velmora::platform::Rect;
using velmora::platform::TextField;
using velmora::platform::View;
using velmora::testing::ResourceFolder;
using Widget = StatusBarView::Widget;

namespace {

// The interface file the application ships.
FakeBundle shippedBundle() {
  FakeBundle bundle;
  bundle.resources = VELMORA_RESOURCES_DIR;
  return bundle;
}

// A store over in-memory defaults and the view made from the shipped file.
struct ShippedView {
  FakeUserDefaults defaults;
  std::unique_ptr<Store> store;
  std::shared_ptr<StatusBarView> view;

  explicit ShippedView(std::map<std::string, bool, std::less<>> stored = {}) {
    defaults.values = std::move(stored);
    store = std::make_unique<Store>(defaults);
    view = StatusBarView::createFromNib(shippedBundle(), *store);
  }

  std::shared_ptr<View> container(Widget widget) const {
    switch (widget) {
      case Widget::CPU: return view->CPUView();
      case Widget::Memory: return view->MemoryView();
      case Widget::Disk: return view->DiskView();
    }
    return nullptr;
  }
  std::shared_ptr<TextField> title(Widget widget) const {
    switch (widget) {
      case Widget::CPU: return view->CPUTitleLabel();
      case Widget::Memory: return view->MemoryTitleLabel();
      case Widget::Disk: return view->DiskTitleLabel();
    }
    return nullptr;
  }
  std::shared_ptr<TextField> value(Widget widget) const {
    switch (widget) {
      case Widget::CPU: return view->CPUValueLabel();
      case Widget::Memory: return view->MemoryValueLabel();
      case Widget::Disk: return view->DiskValueLabel();
    }
    return nullptr;
  }
  velmora::Observable<float>& usage(Widget widget) const {
    switch (widget) {
      case Widget::CPU: return store->cpuUsage;
      case Widget::Memory: return store->memoryUsage;
      case Widget::Disk: break;
    }
    return store->diskUsage;
  }
  velmora::Observable<bool>& status(Widget widget) const {
    switch (widget) {
      case Widget::CPU: return store->cpuStatus;
      case Widget::Memory: return store->memoryStatus;
      case Widget::Disk: break;
    }
    return store->diskStatus;
  }
};

constexpr Widget allWidgets[] = {Widget::CPU, Widget::Memory, Widget::Disk};

const char* nameOf(Widget widget) {
  switch (widget) {
    case Widget::CPU: return "CPU";
    case Widget::Memory: return "Memory";
    case Widget::Disk: break;
  }
  return "Disk";
}

std::string colorOf(const std::shared_ptr<TextField>& label) { return colorName(label->textColor()); }

TEST(StatusBarView, ShippedFileConnectsNineOutletsWithWidgetsSideBySide) {
  ShippedView shipped;
  ASSERT_TRUE(shipped.view);
  EXPECT_EQ(shipped.view->frame(), (Rect{{0, 0}, {84, 22}}));
  const char* titles[] = {"CPU", "MEM", "DISK"};
  for (std::size_t i = 0; i < std::size(allWidgets); ++i) {
    const Widget widget = allWidgets[i];
    SCOPED_TRACE(nameOf(widget));
    const auto container = shipped.container(widget);
    const auto title = shipped.title(widget);
    const auto value = shipped.value(widget);
    ASSERT_TRUE(container && title && value);
    EXPECT_EQ(title->stringValue(), titles[i]);
    EXPECT_EQ(title->superview(), container.get());
    EXPECT_EQ(value->superview(), container.get());
    EXPECT_NE(title, value);
    EXPECT_FALSE(container->isHidden());
    EXPECT_EQ(container->frame().size.width, velmora::widgetWidth);
    EXPECT_EQ(container->frame().origin.x, static_cast<double>(i) * velmora::widgetWidth);
    // Both labels lie inside the container and inside the bar's height.
    for (const auto& label : {title, value}) {
      const Rect f = label->frame();
      EXPECT_GE(f.origin.x, 0);
      EXPECT_LE(f.origin.x + f.size.width, container->frame().size.width);
      EXPECT_GE(f.origin.y, 0);
      EXPECT_LE(f.origin.y + f.size.height, 22);
    }
  }
  // The title sits above the value and is the smaller of the two.
  EXPECT_LT(shipped.view->CPUTitleLabel()->frame().origin.y, shipped.view->CPUValueLabel()->frame().origin.y);
  EXPECT_LT(shipped.view->CPUTitleLabel()->fontSize(), shipped.view->CPUValueLabel()->fontSize());
}

TEST(StatusBarView, SetUpSubscribesWithoutApplyingValuesCountOrColours) {
  ShippedView shipped({{"colors", true}, {"memoryStatus", false}});
  ASSERT_TRUE(shipped.view);
  // The file's texts, colours and frame stand until the cells are next written.
  for (Widget widget : allWidgets) {
    SCOPED_TRACE(nameOf(widget));
    EXPECT_EQ(shipped.value(widget)->stringValue(), "--");
    EXPECT_EQ(colorOf(shipped.value(widget)), "label");
  }
  EXPECT_EQ(shipped.store->activeWidgets.value(), 2);
  EXPECT_EQ(shipped.view->frame().size.width, 84);
}

TEST(StatusBarView, ValueNotificationsSetTextAndColourOnlyWhileColouringIsOn) {
  struct Case {
    bool colors;
    float fraction;
    const char* text;
    Color color;
  };
  const Case cases[] = {
      {false, 0.5349f, "53%", Color::Label},
      {false, 0.95f, "95%", Color::Label},
      {false, 0.0f, "0%", Color::Label},
      {true, 0.5999f, "60%", Color::SystemGreen},
      {true, 0.7f, "70%", Color::SystemOrange},
      {true, 0.8f, "80%", Color::SystemOrange},
      {true, 0.995f, "100%", Color::SystemRed},
      {true, 1.2f, "120%", Color::SystemGreen},
      {true, std::numeric_limits<float>::infinity(), "--", Color::SystemGreen},
  };
  for (Widget widget : allWidgets) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(nameOf(widget)) + " " + c.text + (c.colors ? " coloured" : " plain"));
      ShippedView shipped({{"colors", c.colors}});
      ASSERT_TRUE(shipped.view);
      shipped.usage(widget).setValue(c.fraction);
      EXPECT_EQ(shipped.value(widget)->stringValue(), c.text);
      EXPECT_EQ(colorOf(shipped.value(widget)), colorName(c.color));
      // Only this widget's value label follows this cell.
      for (Widget other : allWidgets) {
        if (other != widget) {
          EXPECT_EQ(shipped.value(other)->stringValue(), "--");
        }
        EXPECT_EQ(shipped.title(other)->textColor(), Color::Label);
      }
    }
  }
}

TEST(StatusBarView, ColouringIsReadAtEachNotification) {
  ShippedView shipped;
  ASSERT_TRUE(shipped.view);
  shipped.store->cpuUsage.setValue(0.9f);
  EXPECT_EQ(colorOf(shipped.view->CPUValueLabel()), "label");
  shipped.store->colors.setValue(true);
  shipped.store->cpuUsage.setValue(0.65f);
  EXPECT_EQ(colorOf(shipped.view->CPUValueLabel()), "systemOrange");
  shipped.store->colors.setValue(false);
  shipped.store->cpuUsage.setValue(0.95f);
  EXPECT_EQ(shipped.view->CPUValueLabel()->stringValue(), "95%");
  EXPECT_EQ(colorOf(shipped.view->CPUValueLabel()), "label");
}

TEST(StatusBarView, SwitchingColoursRecoloursAllValuesAtOnceHiddenOnesIncluded) {
  ShippedView shipped({{"memoryStatus", false}});
  ASSERT_TRUE(shipped.view);
  shipped.store->cpuUsage.setValue(0.7f);
  shipped.store->memoryUsage.setValue(0.3f);
  shipped.store->diskUsage.setValue(0.9f);
  ASSERT_TRUE(shipped.view->MemoryView()->isHidden());

  shipped.store->colors.setValue(true);
  EXPECT_EQ(colorOf(shipped.view->CPUValueLabel()), "systemOrange");
  EXPECT_EQ(colorOf(shipped.view->MemoryValueLabel()), "systemGreen");
  EXPECT_EQ(colorOf(shipped.view->DiskValueLabel()), "systemRed");
  for (Widget widget : allWidgets) EXPECT_EQ(colorOf(shipped.title(widget)), "label");
  // Texts wait for the next samples.
  EXPECT_EQ(shipped.view->CPUValueLabel()->stringValue(), "70%");

  shipped.store->colors.setValue(false);
  for (Widget widget : allWidgets) {
    SCOPED_TRACE(nameOf(widget));
    EXPECT_EQ(colorOf(shipped.value(widget)), "label");
    EXPECT_EQ(colorOf(shipped.title(widget)), "label");
  }
}

TEST(StatusBarView, StatusCellsHideAndShowOnlyTheirContainer) {
  for (Widget widget : allWidgets) {
    SCOPED_TRACE(nameOf(widget));
    ShippedView shipped;
    ASSERT_TRUE(shipped.view);
    shipped.status(widget).setValue(false);
    for (Widget other : allWidgets) EXPECT_EQ(shipped.container(other)->isHidden(), other == widget);
    EXPECT_FALSE(shipped.value(widget)->isHidden());
    EXPECT_FALSE(shipped.title(widget)->isHidden());

    // A hidden widget keeps receiving values and shows the latest when shown.
    shipped.usage(widget).setValue(0.42f);
    EXPECT_EQ(shipped.value(widget)->stringValue(), "42%");
    shipped.status(widget).setValue(true);
    EXPECT_FALSE(shipped.container(widget)->isHidden());
    EXPECT_EQ(shipped.value(widget)->stringValue(), "42%");
    // An unchanged write notifies too and changes nothing.
    shipped.status(widget).setValue(true);
    EXPECT_FALSE(shipped.container(widget)->isHidden());
  }
}

TEST(StatusBarView, HiddenWidgetsTakeNoRoomSoTheFirstWidthsShowTheShownOnes) {
  ShippedView shipped;
  ASSERT_TRUE(shipped.view);
  shipped.store->memoryStatus.setValue(false);
  EXPECT_EQ(shipped.view->CPUView()->frame().origin.x, 0);
  EXPECT_EQ(shipped.view->DiskView()->frame().origin.x, 28);
  shipped.store->cpuStatus.setValue(false);
  EXPECT_EQ(shipped.view->DiskView()->frame().origin.x, 0);
}

TEST(StatusBarView, StoredChoicesHideWidgetsFromTheStart) {
  struct Case {
    std::map<std::string, bool, std::less<>> stored;
    bool cpuHidden, memoryHidden, diskHidden;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{{"memoryStatus", false}}, false, true, false},
      {{{"cpuStatus", false}, {"diskStatus", true}}, true, false, false},
      {{{"cpuStatus", false}, {"memoryStatus", false}, {"diskStatus", false}}, true, true, true},
  };
  for (const auto& c : cases) {
    ShippedView shipped(c.stored);
    ASSERT_TRUE(shipped.view);
    EXPECT_EQ(shipped.view->CPUView()->isHidden(), c.cpuHidden);
    EXPECT_EQ(shipped.view->MemoryView()->isHidden(), c.memoryHidden);
    EXPECT_EQ(shipped.view->DiskView()->isHidden(), c.diskHidden);
  }
}

TEST(StatusBarView, WidthFollowsTheWidgetCountAtTheOriginKeepingTheHeight) {
  struct Case {
    std::int8_t count;
    double width;
  };
  const Case cases[] = {
      {0, 0},
      {1, 28},
      {2, 56},
      {3, 84},
      {4, 112},
      // Counts the store never holds: nothing negative, nothing past the 8-bit product.
      {-1, 0},
      {-128, 0},
      {5, 112},
      {127, 112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.count));
    ShippedView shipped;
    ASSERT_TRUE(shipped.view);
    shipped.view->setFrame(Rect{{5, 7}, {84, 30}});
    shipped.store->activeWidgets.setValue(c.count);
    EXPECT_EQ(shipped.view->frame(), (Rect{{0, 0}, {c.width, 30}}));
  }
}

TEST(StatusBarView, ViewAndStoreAreFreedTogether) {
  std::weak_ptr<StatusBarView> watched;
  {
    ShippedView shipped;
    ASSERT_TRUE(shipped.view);
    watched = shipped.view;
    shipped.view.reset();
    // The store's cells hold the view alive.
    ASSERT_FALSE(watched.expired());
    shipped.store->cpuUsage.setValue(0.5f);
    EXPECT_EQ(watched.lock()->CPUValueLabel()->stringValue(), "50%");
  }
  EXPECT_TRUE(watched.expired());
}

// A file of our own with a given body for the one StatusBarView's outlets.
std::string statusBarViewObject(const char* id, double height, const char* outlets) {
  return std::string(R"({"class": "StatusBarView", "id": ")") + id + R"(", "frame": [0, 0, 84, )" +
         std::to_string(height) + R"(], "subviews": [
      {"class": "View", "id": ")" +
         id + R"(CPU", "subviews": [{"class": "TextField", "id": ")" + id + R"(CPUValue"}]},
      {"class": "View", "id": ")" +
         id + R"(Memory", "subviews": [{"class": "TextField", "id": ")" + id + R"(MemoryValue"}]}
    ], "outlets": {)" +
         outlets + "}}";
}

struct OwnFile {
  ResourceFolder folder;
  FakeUserDefaults defaults;
  Store store{defaults};
  std::string errors;

  std::shared_ptr<StatusBarView> load(const std::string& text) {
    folder.write("StatusBarView.json", text);
    ::testing::internal::CaptureStderr();
    auto view = StatusBarView::createFromNib(folder.bundle, store);
    errors = ::testing::internal::GetCapturedStderr();
    return view;
  }
};

TEST(StatusBarView, TheLastOfSeveralTopLevelViewsIsTheOneReturned) {
  OwnFile own;
  const auto view =
      own.load(std::string(R"({"objects": [)") + statusBarViewObject("a", 20, R"("CPUValueLabel": "aCPUValue")") +
               R"(, {"class": "View"}, )" + statusBarViewObject("b", 24, R"("CPUValueLabel": "bCPUValue")") +
               R"(, {"class": "TextField"}]})");
  ASSERT_TRUE(view) << own.errors;
  EXPECT_EQ(own.errors, "");
  EXPECT_EQ(view->frame().size.height, 24);
  own.store.cpuUsage.setValue(0.25f);
  EXPECT_EQ(view->CPUValueLabel()->stringValue(), "25%");
  EXPECT_EQ(view->CPUValueLabel()->superview()->superview(), view.get());
}

TEST(StatusBarView, MissingOutletsAreSkipped) {
  OwnFile own;
  const auto view =
      own.load(std::string(R"({"objects": [)") +
               statusBarViewObject("v", 22, R"("MemoryView": "vMemory", "MemoryValueLabel": "vMemoryValue")") + "]}");
  ASSERT_TRUE(view) << own.errors;
  EXPECT_FALSE(view->CPUView());
  EXPECT_FALSE(view->CPUValueLabel());
  EXPECT_FALSE(view->DiskView());
  own.store.cpuUsage.setValue(0.5f);
  own.store.cpuStatus.setValue(false);
  own.store.diskStatus.setValue(false);
  own.store.colors.setValue(true);
  own.store.memoryUsage.setValue(0.9f);
  own.store.activeWidgets.setValue(1);
  EXPECT_EQ(view->MemoryValueLabel()->stringValue(), "90%");
  EXPECT_EQ(view->MemoryValueLabel()->textColor(), Color::SystemRed);
  // The unconnected CPU widget in the file is left alone.
  EXPECT_FALSE(view->subviews()[0]->isHidden());
  EXPECT_EQ(std::static_pointer_cast<TextField>(view->subviews()[0]->subviews()[0])->stringValue(), "");
  EXPECT_EQ(view->frame().size.width, 28);
}

TEST(StatusBarView, FaultyFilesGiveNothingWithOneLine) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no file at all
    const char* fault;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, "cannot be opened"},
      {"malformed", R"({"objects": [{"class": "StatusBarView", )", "not valid JSON"},
      {"unknown class", R"({"objects": [{"class": "StatusBarView", "subviews": [{"class": "Gauge"}]}]})",
       "unknown class \"Gauge\""},
      {"outlet naming nothing",
       std::string(R"({"objects": [)") + statusBarViewObject("v", 22, R"("CPUView": "vGPU")") + "]}",
       "outlet \"CPUView\" names \"vGPU\""},
      {"outlet of the wrong type",
       std::string(R"({"objects": [)") + statusBarViewObject("v", 22, R"("CPUValueLabel": "vCPU")") + "]}",
       "outlet \"CPUValueLabel\" needs a text field"},
      {"no StatusBarView", R"({"objects": [{"class": "View"}]})", "holds no top-level StatusBarView"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnFile own;
    std::shared_ptr<StatusBarView> view;
    if (c.text) {
      view = own.load(*c.text);
    } else {
      ::testing::internal::CaptureStderr();
      view = StatusBarView::createFromNib(own.folder.bundle, own.store);
      own.errors = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(view);
    EXPECT_NE(own.errors.find((own.folder.path() / "StatusBarView.json").string()), std::string::npos) << own.errors;
    EXPECT_NE(own.errors.find(c.fault), std::string::npos) << own.errors;
    EXPECT_EQ(std::count(own.errors.begin(), own.errors.end(), '\n'), 1) << own.errors;
  }
}

}  // namespace
