#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tray/StatusItemRenderer.h"
#include "platform/tray/StatusText.h"
#include "platform/tray/Surface.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/TrayModel.h"

namespace velmora::testing {
namespace {

using linux_platform::Pixmap;
using linux_platform::StatusItemRenderer;
using linux_platform::Surface;
using platform::Appearance;
using platform::Color;

TEST(TrayPixmap, IsStraightAlphaInNetworkByteOrder) {
  struct Case {
    double red, green, blue, alpha;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {1, 0, 0, 1, {255, 255, 0, 0}},
      {0, 1, 0, 0.5, {128, 0, 255, 0}},
      {0.2, 0.4, 0.6, 0.25, {64, 52, 100, 152}},
      {1, 1, 1, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Surface surface(1, 1);
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    const Pixmap pixmap = surface.toPixmap();
    ASSERT_EQ(pixmap.argb.size(), 4u);
    // cairo keeps colour premultiplied in 8 bits, so faint pixels lose a few steps.
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(pixmap.argb[i], c.bytes[i], 5) << "byte " << i << " of " << c.red << "," << c.green << ","
                                                 << c.blue << "," << c.alpha;
  }
}

TEST(TrayText, JoinsTheShownWidgetsFigures) {
  struct Case {
    bool hidden[3];
    const char* values[3];
    const char* text;
    const char* guide;
  };
  const Case cases[] = {
      {{false, false, false}, {"12%", "64%", "93%"}, "CPU 12% \u00b7 MEM 64% \u00b7 DISK 93%",
       "CPU 100% \u00b7 MEM 100% \u00b7 DISK 100%"},
      {{false, true, false}, {"7%", "64%", "100%"}, "CPU 7% \u00b7 DISK 100%", "CPU 100% \u00b7 DISK 100%"},
      {{true, true, false}, {"1%", "2%", "--"}, "DISK --", "DISK --"},
      {{true, true, true}, {"1%", "2%", "3%"}, "", ""},
      {{false, false, false}, {"", "5%", ""}, "CPU \u00b7 MEM 5% \u00b7 DISK", "CPU \u00b7 MEM 100% \u00b7 DISK"},
  };
  for (const Case& c : cases) {
    TrayModel model(std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR);
    for (int i = 0; i < 3; ++i) {
      model.widgets[i].container->setHidden(c.hidden[i]);
      model.widgets[i].value->setStringValue(c.values[i]);
    }
    const std::string text = linux_platform::statusText(*model.item->button());
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(linux_platform::statusTextGuide(text), c.guide);
  }
}

class TrayDrawing : public ::testing::Test {
 protected:
  TrayModel model{std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR};

  // Writes the images to the build folder for a person to look at.
  static void keep(const std::vector<Surface>& images, const std::string& stem) {
    const std::filesystem::path dir = VELMORA_TRAY_RENDER_DIR;
    std::filesystem::create_directories(dir);
    for (const Surface& image : images) {
      const auto path =
          dir / (stem + "-" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ".png");
      ASSERT_EQ(cairo_surface_write_to_png(image.get(), path.c_str()), CAIRO_STATUS_SUCCESS);
      auto reread = Surface::fromPng(path);
      ASSERT_TRUE(reread) << path;
      EXPECT_EQ(reread->width(), image.width());
    }
  }
  void colorsOn() {
    for (auto& widget : model.widgets) widget.value->setTextColor(widget.usageColor);
  }
};

TEST_F(TrayDrawing, TitlesAndFiguresAreDrawnInTheirRowsAndColumns) {
  const auto images = StatusItemRenderer(Appearance::Dark).render(*model.item);
  ASSERT_EQ(images.size(), 4u);
  keep(images, "three-widgets-dark");
  const Pixmap wide = images[0].toPixmap();
  ASSERT_EQ(wide.width, 84);
  const auto inkIn = [&](int x0, int x1, int y0, int y1) {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ink += wide.argb[static_cast<std::size_t>((y * wide.width + x) * 4)] > 128;
    return ink;
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(inkIn(28 * i, 28 * i + 28, 0, 10), 6) << "title";
    EXPECT_GT(inkIn(28 * i, 28 * i + 28, 10, 22), 12) << "figure";
    // A gap between columns keeps neighbouring figures apart.
    EXPECT_EQ(inkIn(28 * i, 28 * i + 1, 0, 22), 0);
  }
}

TEST_F(TrayDrawing, LabelColourFollowsThePanelAndFiguresTheScale) {
  for (Appearance appearance : {Appearance::Dark, Appearance::Light}) {
    const auto plain = StatusItemRenderer(appearance).render(*model.item);
    const Pixmap wide = plain[0].toPixmap();
    EXPECT_TRUE(showsColor(wide, 0, 84, platform::srgb(Color::Label, appearance)));
    EXPECT_FALSE(showsColor(wide, 0, 84, platform::srgb(Color::Label, appearance == Appearance::Dark ? Appearance::Light : Appearance::Dark)));
    keep(plain, appearance == Appearance::Dark ? "plain-dark" : "plain-light");
  }
  colorsOn();
  const auto colored = StatusItemRenderer(Appearance::Dark).render(*model.item);
  keep(colored, "colored-dark");
  const Pixmap wide = colored[1].toPixmap();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(showsColor(wide, 56 * i, 56 * i + 56, platform::srgb(model.widgets[i].usageColor, Appearance::Dark)));
}

TEST_F(TrayDrawing, HiddenWidgetsTakeNoRoomAndTheSquareHoldsTheWholeItem) {
  colorsOn();
  model.menu->items()[0]->perform();  // CPU off: MEM then DISK from the left
  const auto images = StatusItemRenderer(Appearance::Dark).render(*model.item);
  keep(images, "without-cpu");
  const Pixmap wide = images[0].toPixmap();
  ASSERT_EQ(wide.width, 56);
  EXPECT_TRUE(showsColor(wide, 0, 28, platform::srgb(Color::SystemOrange, Appearance::Dark)));
  EXPECT_TRUE(showsColor(wide, 28, 56, platform::srgb(Color::SystemRed, Appearance::Dark)));
  EXPECT_FALSE(showsColor(wide, 0, 56, platform::srgb(Color::SystemGreen, Appearance::Dark)));
  const Pixmap square = images[3].toPixmap();
  ASSERT_EQ(square.width, 44);
  EXPECT_TRUE(showsColor(square, 0, 22, platform::srgb(Color::SystemOrange, Appearance::Dark)));
  EXPECT_TRUE(showsColor(square, 22, 44, platform::srgb(Color::SystemRed, Appearance::Dark)));
}

TEST_F(TrayDrawing, FiguresTooWideForTheirColumnShrinkToFit) {
  model.widgets[1].value->setStringValue("1000000%");
  const Pixmap wide = StatusItemRenderer(Appearance::Dark).render(*model.item)[0].toPixmap();
  int ink = 0;
  for (int y = 10; y < 22; ++y)
    for (int x = 28; x < 56; ++x) ink += wide.argb[static_cast<std::size_t>((y * 84 + x) * 4)] > 128;
  EXPECT_GT(ink, 8);
  int edge = 0;
  for (int y = 0; y < 22; ++y) edge += wide.argb[static_cast<std::size_t>((y * 84 + 28) * 4)] > 64;
  EXPECT_EQ(edge, 0) << "the text runs into its column's edge";
}

TEST_F(TrayDrawing, NoWidgetGivesTheIconAndNoIconGivesNothing) {
  for (auto* entry : {model.menu->items()[0].get(), model.menu->items()[1].get(), model.menu->items()[2].get()})
    entry->perform();
  const auto icon = StatusItemRenderer(Appearance::Dark).render(*model.item);
  ASSERT_EQ(icon.size(), 2u);
  EXPECT_EQ(icon[0].width(), 22);
  EXPECT_EQ(icon[1].width(), 44);
  keep(icon, "no-widget");
  model.item->button()->setImage(platform::Image{"tray_icon", "/nonexistent"});
  EXPECT_TRUE(StatusItemRenderer(Appearance::Dark).render(*model.item).empty());
  model.item->button()->setImage(std::nullopt);
  EXPECT_TRUE(StatusItemRenderer(Appearance::Dark).render(*model.item).empty());
}

}  // namespace
}  // namespace velmora::testing
