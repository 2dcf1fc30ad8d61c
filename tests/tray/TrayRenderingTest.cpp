#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/tray/Canvas.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/tray/StatusText.h"
#include "platform/tray/ToolTipText.h"
#include "tests/tray/CharacterCount.h"
#include "tests/tray/Legibility.h"
#include "tests/tray/PixmapProbe.h"
#include "tests/tray/TrayModel.h"

namespace velmora::testing {
namespace {

using tray::HostShape;
using tray::Pixmap;
using tray::StatusItemRenderer;
using platform::Appearance;
using platform::Color;
using Sizes = std::vector<std::pair<int, int>>;

// Rows of a column range that hold ink of at least half coverage.
int inkRows(const Pixmap& pixmap, int fromX, int toX) {
  int rows = 0;
  for (int y = 0; y < pixmap.height; ++y) {
    bool ink = false;
    for (int x = std::max(fromX, 0); x < std::min(toX, pixmap.width); ++x)
      ink = ink || pixmap.argb[static_cast<std::size_t>((y * pixmap.width + x) * 4)] >= 128;
    rows += ink;
  }
  return rows;
}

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
    tray::Canvas canvas(1, 1);
    const auto byte = [](double share) { return static_cast<std::uint8_t>(std::lround(share * 255)); };
    canvas.blend(0, 0, byte(c.alpha), {byte(c.red), byte(c.green), byte(c.blue)}, canvas.bounds());
    const Pixmap pixmap = std::move(canvas).take();
    ASSERT_EQ(pixmap.argb.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(pixmap.argb[i], c.bytes[i], 5)
          << "byte " << i << " of " << c.red << "," << c.green << "," << c.blue << "," << c.alpha;
  }
}

TEST(TrayText, JoinsTheShownFiguresAtTheirWidestWidth) {
  struct Case {
    bool hidden[3];
    const char* values[3];
    const char* text;
    const char* guide;
    const char* spoken;
  };
  // Figure spaces pad each figure to "100%".
  const Case cases[] = {
      {{false, false, false},
       {"12%", "64%", "93%"},
       "CPU \u200712% \u00b7 MEM \u200764% \u00b7 DISK \u200793%",
       "CPU 100% \u00b7 MEM 100% \u00b7 DISK 100%",
       "Velmora: processor 12 percent, memory 64 percent, disk 93 percent"},
      {{false, true, false},
       {"7%", "64%", "100%"},
       "CPU \u2007\u20077% \u00b7 DISK 100%",
       "CPU 100% \u00b7 DISK 100%",
       "Velmora: processor 7 percent, disk 100 percent"},
      {{true, true, false}, {"1%", "2%", "--"}, "DISK \u2007\u2007--", "DISK 100%", "Velmora: disk unknown"},
      // Nothing shown: the name stays for the host to show and click.
      {{true, true, true}, {"1%", "2%", "3%"}, "Velmora", "Velmora", "Velmora: no figure shown"},
      {{false, false, false},
       {"", "5%", ""},
       "CPU \u00b7 MEM \u2007\u20075% \u00b7 DISK",
       "CPU \u00b7 MEM 100% \u00b7 DISK",
       "Velmora: processor unknown, memory 5 percent, disk unknown"},
  };
  for (const Case& c : cases) {
    TrayModel model(std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR);
    for (int i = 0; i < 3; ++i) {
      model.widgets[i].container->setHidden(c.hidden[i]);
      model.widgets[i].value->setStringValue(c.values[i]);
    }
    model.publish();
    const auto& figures = model.item->figures();
    EXPECT_EQ(tray::statusText(figures), c.text);
    EXPECT_EQ(tray::statusTextGuide(figures), c.guide);
    EXPECT_EQ(tray::spokenStatus(figures), c.spoken);
  }
}

// Hosts size the label by its guide: for every set of shown figures, every
// figure from 0 to 100 (and none) gives a label as long as the one guide.
TEST(TrayText, KeepsOneWidthWhateverTheFiguresRead) {
  TrayModel model(std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR);
  for (int shown = 1; shown < 8; ++shown) {
    for (int i = 0; i < 3; ++i) model.widgets[i].container->setHidden((shown & (1 << i)) == 0);
    model.publish();
    const std::string guide = tray::statusTextGuide(model.item->figures());
    for (int percent = -1; percent <= 100; ++percent) {
      const int values[3] = {percent, (percent * 37) % 101, 100 - percent};
      for (int i = 0; i < 3; ++i)
        model.widgets[i].value->setStringValue(percent < 0 ? "--" : std::to_string(values[i]) + "%");
      model.publish();
      const std::string label = tray::statusText(model.item->figures());
      ASSERT_EQ(characterCount(label), characterCount(guide)) << label << " against " << guide;
      ASSERT_EQ(tray::statusTextGuide(model.item->figures()), guide) << label;
    }
  }
}

// A figure that tells no widest form nor words is given the room of its text
// and read as it shows: the tray knows no figure by its title.
TEST(TrayText, AFigureWithoutWidestFormOrWordsIsTakenAsItShows) {
  std::vector<platform::StatusFigure> figures(1);
  figures[0] = {"SWAP", "93%", 0.93f, Color::Label, true, "", "", ""};
  EXPECT_EQ(tray::statusText(figures), "SWAP 93%");
  EXPECT_EQ(tray::statusTextGuide(figures), "SWAP 93%");
  EXPECT_EQ(tray::spokenStatus(figures), "Velmora: SWAP 93%");
}

TEST(TrayToolTip, NamesEveryFigureWithItsDetails) {
  constexpr std::uint64_t gib = 1ULL << 30;
  MachineReadings oneCpu;
  oneCpu.cpuCount = 1;
  // Readings that cannot be: more memory available than there is, more free
  // space than the volume holds. The tool tip claims nothing of them.
  MachineReadings impossible;
  impossible.memoryTotal = gib;
  impossible.memoryAvailable = 8 * gib;
  impossible.diskSize = 1000;
  impossible.diskFree = 696090;
  struct Case {
    const char* what;
    bool hidden[3];
    std::optional<MachineReadings> readings;  // the model's own when empty
    const char* title;
    const char* body;
  };
  const Case cases[] = {
      {"all shown",
       {false, false, false},
       std::nullopt,
       "Velmora: CPU 12% \u00b7 MEM 64% \u00b7 DISK 93%",
       "CPU 12% of 8 CPUs\n"
       "Memory 64% used, counting free pages, not idle file cache \u00b7 6.5 GiB of 16.0 GiB left for programs\n"
       "Disk 93% of home used \u00b7 379.8 GiB of 500.0 GiB, counting reserved blocks"},
      {"memory hidden",
       {false, true, false},
       std::nullopt,
       "Velmora: CPU 12% \u00b7 DISK 93%",
       "CPU 12% of 8 CPUs\n"
       "Memory 64% used, counting free pages, not idle file cache \u00b7 6.5 GiB of 16.0 GiB left for programs "
       "(hidden)\n"
       "Disk 93% of home used \u00b7 379.8 GiB of 500.0 GiB, counting reserved blocks"},
      {"impossible readings",
       {false, false, false},
       impossible,
       "Velmora: CPU 12% \u00b7 MEM 64% \u00b7 DISK 93%",
       "CPU 12%\nMemory 64% used, counting free pages, not idle file cache\nDisk 93% of home used"},
      {"nothing read",
       {true, true, true},
       oneCpu,
       "Velmora",
       "CPU 12% of 1 CPU (hidden)\nMemory 64% used, counting free pages, not idle file cache (hidden)\nDisk 93% of "
       "home used (hidden)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrayModel model(std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR);
    if (c.readings) model.readings = *c.readings;
    for (int i = 0; i < 3; ++i) model.widgets[i].container->setHidden(c.hidden[i]);
    model.publish();
    const auto tip = tray::toolTipText(model.item->figures());
    EXPECT_EQ(tip.title, c.title);
    EXPECT_EQ(tip.body, c.body);
  }
  // A figure with nothing more to tell is told as it shows; the tray knows no
  // figure by its title.
  std::vector<platform::StatusFigure> figures(2);
  figures[0] = {"SWAP", "93%", 0.93f, Color::Label, true, "", "", ""};
  figures[1] = {"CPU", "12%", 0.12f, Color::Label, false, "", "", ""};
  EXPECT_EQ(tray::toolTipText(figures), (tray::ToolTipText{"Velmora: SWAP 93%", "SWAP 93%\nCPU 12% (hidden)"}));
}

class TrayDrawing : public ::testing::Test {
 protected:
  TrayModel model{std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR};

  // Writes the images to the build folder for a person to look at.
  static void keep(const std::vector<Pixmap>& images, const std::string& stem) {
    const std::filesystem::path dir = VELMORA_TRAY_RENDER_DIR;
    std::filesystem::create_directories(dir);
    for (const Pixmap& image : images) {
      const auto path = dir / (stem + "-" + std::to_string(image.width) + "x" + std::to_string(image.height) + ".png");
      // cairo writes premultiplied native-endian words.
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
      unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
          const std::uint8_t* p = &image.argb[static_cast<std::size_t>((y * image.width + x) * 4)];
          const auto pre = [&](int i) { return static_cast<std::uint32_t>((p[i] * p[0] + 127) / 255); };
          const std::uint32_t word = std::uint32_t{p[0]} << 24 | pre(1) << 16 | pre(2) << 8 | pre(3);
          std::memcpy(data + y * stride + x * 4, &word, sizeof word);
        }
      cairo_surface_mark_dirty(surface);
      EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
      cairo_surface_destroy(surface);
      cairo_surface_t* reread = cairo_image_surface_create_from_png(path.c_str());
      EXPECT_EQ(cairo_surface_status(reread), CAIRO_STATUS_SUCCESS) << path;
      EXPECT_EQ(cairo_image_surface_get_width(reread), image.width);
      cairo_surface_destroy(reread);
    }
  }
  void colorsOn() {
    for (auto& widget : model.widgets) widget.value->setTextColor(widget.usageColor);
    model.publish();
  }
};

TEST_F(TrayDrawing, TitlesAndFiguresAreDrawnInTheirRowsAndColumns) {
  const auto images = StatusItemRenderer(Appearance::Dark).render(*model.item);
  ASSERT_EQ(images.size(), 5u);
  keep(images, "three-widgets-dark");
  const Pixmap wide = images[1];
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
    // The look's label colour inside a halo of the other ink, in every size.
    for (const Pixmap& wide : plain) {
      SCOPED_TRACE(wide.height);
      EXPECT_TRUE(drawnForLook(wide, appearance));
    }
    keep(plain, appearance == Appearance::Dark ? "plain-dark" : "plain-light");
  }
  colorsOn();
  const auto colored = StatusItemRenderer(Appearance::Dark).render(*model.item);
  keep(colored, "colored-dark");
  const Pixmap wide = colored[4];
  ASSERT_EQ(wide.width, 306);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(
        showsColor(wide, 102 * i, 102 * i + 102, platform::srgb(model.widgets[i].usageColor, Appearance::Dark)));
}

TEST_F(TrayDrawing, HiddenWidgetsTakeNoRoomInEitherShape) {
  colorsOn();
  model.menu->items()[0]->perform();  // CPU off: MEM then DISK from the left
  for (HostShape shape : {HostShape::Wide, HostShape::Square}) {
    const auto images = StatusItemRenderer(Appearance::Dark, shape).render(*model.item);
    keep(images, shape == HostShape::Wide ? "without-cpu" : "without-cpu-square");
    for (const Pixmap& pixmap : images) {
      SCOPED_TRACE(std::to_string(pixmap.width) + "x" + std::to_string(pixmap.height));
      const int half = pixmap.width / 2;
      EXPECT_TRUE(showsColor(pixmap, 0, half, platform::srgb(Color::SystemOrange, Appearance::Dark)));
      EXPECT_TRUE(showsColor(pixmap, half, pixmap.width, platform::srgb(Color::SystemRed, Appearance::Dark)));
      EXPECT_FALSE(showsColor(pixmap, 0, pixmap.width, platform::srgb(Color::SystemGreen, Appearance::Dark)));
    }
  }
}

TEST_F(TrayDrawing, FiguresTooWideForTheirColumnShrinkToFit) {
  model.setFigure(1, "1000000%", 10000);
  const Pixmap wide = StatusItemRenderer(Appearance::Dark).render(*model.item)[1];
  int ink = 0;
  for (int y = 10; y < 22; ++y)
    for (int x = 28; x < 56; ++x) ink += wide.argb[static_cast<std::size_t>((y * 84 + x) * 4)] > 128;
  EXPECT_GT(ink, 8);
  int edge = 0;
  for (int y = 0; y < 22; ++y) edge += wide.argb[static_cast<std::size_t>((y * 84 + 28) * 4)] > 64;
  EXPECT_EQ(edge, 0) << "the text runs into its column's edge";
}

// A renderer keeps what it drew for the next change; whatever changed, what it
// draws must be what one that never drew before draws.
TEST_F(TrayDrawing, EachChangeIsDrawnAsAFreshRendererDrawsIt) {
  StatusItemRenderer kept(Appearance::Dark);
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"first", [] {}},
      {"the CPU figure", [&] { model.setFigure(0, "7%", 0.07f); }},
      {"nothing", [] {}},
      {"colours on", [&] { colorsOn(); }},
      {"memory hidden", [&] { model.menu->items()[1]->perform(); }},
      {"memory shown again", [&] { model.menu->items()[1]->perform(); }},
      {"a figure too wide for its column", [&] { model.setFigure(2, "1000000%", 10000); }},
      {"the panel turned light", [&] { kept.setAppearance(Appearance::Light); }},
      {"the CPU figure, the same text in another colour",
       [&] {
         model.widgets[0].value->setTextColor(Color::SystemRed);
         model.publish();
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    EXPECT_EQ(kept.render(*model.item), StatusItemRenderer(kept.appearance()).render(*model.item));
  }
}

TEST_F(TrayDrawing, AFigureOfAnySizeStaysInItsColumn) {
  for (std::size_t i = 0; i < model.widgets.size(); ++i) model.setFigure(i, "", NAN);
  model.setFigure(1, "88%", 0.88f);
  for (double size : {0.01, 4.0, 13.0, 500.0, 1e12}) {
    SCOPED_TRACE(size);
    model.widgets[1].value->setFontSize(size);
    for (const Pixmap& pixmap : StatusItemRenderer(Appearance::Dark).render(*model.item)) {
      // The figures' own sizes there.
      if (pixmap.height < StatusItemRenderer::barHeight || pixmap.height == tray::largestHeight) continue;
      // The middle column, 28 points of 84, with the pixels its edges fall in.
      const double scale = pixmap.height / 22.0;
      const int left = static_cast<int>(std::floor(28 * scale)), right = static_cast<int>(std::ceil(56 * scale));
      int inside = 0, outside = 0;
      for (int y = pixmap.height * 10 / 22; y < pixmap.height; ++y)
        for (int x = 0; x < pixmap.width; ++x)
          (x >= left && x < right ? inside : outside) +=
              pixmap.argb[static_cast<std::size_t>((y * pixmap.width + x) * 4)] > 0;
      EXPECT_EQ(outside, 0) << pixmap.height << " pixels";
      if (size >= 4) {
        EXPECT_GT(inside, 2 * scale) << pixmap.height << " pixels";
      }
    }
  }
}

TEST_F(TrayDrawing, NoWidgetGivesTheIconAndNoIconGivesNothing) {
  for (auto* entry : {model.menu->items()[0].get(), model.menu->items()[1].get(), model.menu->items()[2].get()})
    entry->perform();
  const auto icon = StatusItemRenderer(Appearance::Dark).render(*model.item);
  ASSERT_EQ(icon.size(), 2u);
  EXPECT_EQ(icon[0].width, 22);
  EXPECT_EQ(icon[1].width, 44);
  keep(icon, "no-widget");
  model.item->button()->setImage(platform::Image{"tray_icon", "/nonexistent"});
  EXPECT_TRUE(StatusItemRenderer(Appearance::Dark).render(*model.item).empty());
  model.item->button()->setImage(std::nullopt);
  EXPECT_TRUE(StatusItemRenderer(Appearance::Dark).render(*model.item).empty());
}

TEST_F(TrayDrawing, EachShapeComesInEverySizePanelsUse) {
  const auto sizes = [&](HostShape shape) {
    return sizesOf(StatusItemRenderer(Appearance::Dark, shape).render(*model.item));
  };
  // Two rows keep 28 points a widget at 22 pixels and scale with the height;
  // the single row at 16 keeps the columns' width for its figures; at 44 each
  // column is as wide as "100%" drawn as large as there, with room between.
  EXPECT_EQ(sizes(HostShape::Wide), (Sizes{{84, 16}, {84, 22}, {92, 24}, {122, 32}, {306, 44}}));
  EXPECT_EQ(sizes(HostShape::Square), (Sizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {44, 44}}));
  model.menu->items()[1]->perform();
  EXPECT_EQ(sizes(HostShape::Wide), (Sizes{{56, 16}, {56, 22}, {61, 24}, {81, 32}, {204, 44}}));
  EXPECT_EQ(sizes(HostShape::Square), (Sizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {44, 44}}));
  model.menu->items()[0]->perform();
  model.menu->items()[2]->perform();
  // No widget: the icon, whatever the shape.
  EXPECT_EQ(sizes(HostShape::Wide), (Sizes{{22, 22}, {44, 44}}));
  EXPECT_EQ(sizes(HostShape::Square), (Sizes{{22, 22}, {44, 44}}));
}

TEST_F(TrayDrawing, TooShortForTwoRowsTheFiguresStandAloneAndLarge) {
  for (std::size_t i = 0; i < model.widgets.size(); ++i) model.setFigure(i, "", NAN);
  const auto titlesOnly = StatusItemRenderer(Appearance::Dark).render(*model.item);
  EXPECT_EQ(inkRows(titlesOnly[0], 0, 84), 0) << "titles at 16 pixels";
  EXPECT_GT(inkRows(titlesOnly[1], 0, 84), 0) << "titles at 22 pixels";
  const char* figures[] = {"7%", "53%", "100%"};
  const float fractions[] = {0.07f, 0.53f, 1.0f};
  for (std::size_t i = 0; i < model.widgets.size(); ++i) {
    model.widgets[i].title->setStringValue("");
    model.setFigure(i, figures[i], fractions[i]);
  }
  const auto figuresOnly = StatusItemRenderer(Appearance::Dark).render(*model.item);
  keep(StatusItemRenderer(Appearance::Dark).render(*model.item), "figures-only");
  for (int height : {16, 22}) {
    const Pixmap& pixmap = figuresOnly[height == 16 ? 0 : 1];
    for (int i = 0; i < 3; ++i)
      // Digits at least 7 pixels high read at a glance.
      EXPECT_GE(inkRows(pixmap, 28 * i, 28 * i + 28), 7) << figures[i] << " at " << height << " pixels";
  }
}

// A bar of the gauge: the rows of its slot, inside the rim of the plate it
// stands on, and the rows filled in `rgb` from the bottom of the slot up: in
// each column that shows `rgb` there, the fewest (an outline's side above the
// fill may be of the same colour, its middle never).
struct BarReading {
  int slot = 0;
  int filled = 0;
};

BarReading readBar(const Pixmap& pixmap, int fromX, int toX, platform::Rgb rgb) {
  const auto pixelAt = [&](int x, int y) {
    const auto at = pixmap.argb.begin() + (y * pixmap.width + x) * 4;
    return Pixmap{1, 1, {at, at + 4}};
  };
  fromX = std::max(fromX, 0), toX = std::min(toX, pixmap.width);
  int left = toX, right = fromX, top = pixmap.height, bottom = 0;
  for (int y = 0; y < pixmap.height; ++y)
    for (int x = fromX; x < toX; ++x)
      if (pixelAt(x, y).argb[0] > 0)
        left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y),
        bottom = std::max(bottom, y + 1);
  BarReading bar;
  if (bottom - top < 3) return bar;
  // The rim: the plate's colour from the bottom up in the bar's middle.
  const Pixmap plate = pixelAt(left, bottom - 1);
  const platform::Rgb plateColor{plate.argb[1], plate.argb[2], plate.argb[3]};
  int rim = 0;
  while (rim < bottom - top && pixelShows(pixmap, (left + right) / 2, bottom - 1 - rim, plateColor)) ++rim;
  bar.slot = bottom - top - 2 * rim;
  bar.filled = bar.slot + 1;
  for (int x = fromX; x < toX; ++x) {
    int run = 0;
    for (int y = bottom - 1 - rim; y >= top + rim && pixelShows(pixmap, x, y, rgb); --y) ++run;
    if (run > 0) bar.filled = std::min(bar.filled, run);
  }
  if (bar.filled > bar.slot) bar.filled = 0;
  return bar;
}

// The bars follow each record's share, whatever its text says: the tray reads
// no figure back from its text.
TEST_F(TrayDrawing, TheSquareGaugeRisesWithEachFigureInItsColour) {
  struct Case {
    const char* values[3];
    float fractions[3];
    int percents[3];
    bool colors;
  };
  const Case cases[] = {
      {{"0%", "50%", "100%"}, {0, 0.5f, 1}, {0, 50, 100}, false},
      {{"25%", "75%", "90%"}, {0.25f, 0.75f, 0.9f}, {25, 75, 90}, true},
      {{"--", "100%", "3%"}, {NAN, 1, 0.03f}, {0, 100, 3}, true},
      {{"busy", "", "12%"}, {0.8f, 0.4f, 0.6f}, {80, 40, 60}, true},
      {{"99%", "1%", "50%"}, {-1, 7, 0.004f}, {0, 100, 0}, false},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 3; ++i) {
      model.widgets[i].value->setTextColor(c.colors ? model.widgets[i].usageColor : Color::Label);
      model.setFigure(i, c.values[i], c.fractions[i]);
    }
    for (Appearance appearance : {Appearance::Dark, Appearance::Light}) {
      const auto images = StatusItemRenderer(appearance, HostShape::Square).render(*model.item);
      for (const Pixmap& square : images) {
        // Whole pixels only: a host that takes straight alpha for premultiplied
        // colour shows the gauge as drawn all the same.
        for (std::size_t p = 0; p < square.argb.size(); p += 4)
          ASSERT_TRUE(square.argb[p] == 0 || square.argb[p] == 255) << "alpha " << int(square.argb[p]);
        const int third = square.width / 3;
        for (int i = 0; i < 3; ++i) {
          SCOPED_TRACE(std::string(c.values[i]) + " at " + std::to_string(square.width));
          const Color color = c.colors ? model.widgets[i].usageColor : Color::Label;
          const BarReading bar = readBar(square, third * i, third * (i + 1), platform::srgb(color, appearance));
          const int percent = c.percents[i];
          ASSERT_GT(bar.slot, square.height / 2);
          // Within a line of the outline, which is as thick as at 22 pixels
          // in 22 of the square's pixels (an empty bar's outline closes at
          // the bottom, in the label colour when colours are off).
          EXPECT_NEAR(bar.filled, bar.slot * percent / 100.0, std::max(1, square.height / 22));
        }
      }
    }
  }
  keep(StatusItemRenderer(Appearance::Light, HostShape::Square).render(*model.item), "gauge-light");
}

// The panels the item is read on, from black to white: no one ink reads on
// all of them.
struct Backdrop {
  const char* name;
  platform::Rgb rgb;
};
constexpr Backdrop backdrops[] = {{"black", {0, 0, 0}},           {"dark", {0x20, 0x20, 0x20}},
                                  {"grey55", {0x55, 0x55, 0x55}}, {"grey80", {0x80, 0x80, 0x80}},
                                  {"greyAA", {0xaa, 0xaa, 0xaa}}, {"light", {0xf0, 0xf0, 0xf0}},
                                  {"white", {0xff, 0xff, 0xff}}};
struct Level {
  const char* name;
  Color color;
};
constexpr Level levels[] = {{"ColorsOff", Color::Label},
                            {"Green", Color::SystemGreen},
                            {"Orange", Color::SystemOrange},
                            {"Red", Color::SystemRed}};

using LegibilityCase = std::tuple<Backdrop, Appearance, Level>;

class TrayLegibility : public ::testing::TestWithParam<LegibilityCase> {
 protected:
  platform::Rgb panel() const { return std::get<0>(GetParam()).rgb; }
  Appearance appearance() const { return std::get<1>(GetParam()); }
  Color level() const { return std::get<2>(GetParam()).color; }
  std::string where(const Pixmap& pixmap) const {
    return std::to_string(pixmap.width) + "x" + std::to_string(pixmap.height);
  }
  // Every mark of `ink` in every picture stands out at `least`, and there are
  // at least `count` of them: each glyph is laid down in full somewhere,
  // the thinnest too (the I of DISK).
  void expectMarks(const std::vector<Pixmap>& pixmaps, Color ink, double least, std::size_t count,
                   const std::string& what, int skipHeight = 0) const {
    for (const Pixmap& pixmap : pixmaps) {
      if (pixmap.height == skipHeight) continue;
      SCOPED_TRACE(what + " at " + where(pixmap));
      const std::vector<Mark> marks = marksOf(pixmap, platform::srgb(ink, appearance()), panel());
      EXPECT_GE(marks.size(), count);
      for (const Mark& mark : marks)
        // (A lone pixel is a speck of a blended edge, not a glyph to read.)
        if (mark.pixels > 1) {
          EXPECT_GE(mark.contrast, least)
              << "the mark at (" << mark.left << ", " << mark.top << ")-(" << mark.right << ", " << mark.bottom << ")";
        }
    }
  }
};

// Figures (digits and %) at 4.5:1 and titles at 3:1 against what lies directly
// around them, the gauge's fill and its empty part each at 3:1 against the
// panel and each other, in every size the item offers, on each panel colour,
// in both looks, with colours off and on.
TEST_P(TrayLegibility, FiguresTitlesAndBarsReadOnThePanel) {
  const char* figures[] = {"7%", "53%", "100%"};
  const float fractions[] = {0.07f, 0.53f, 1.0f};
  TrayModel titles{std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR};
  for (std::size_t i = 0; i < titles.widgets.size(); ++i) titles.setFigure(i, "", NAN);
  // No titles at 16 pixels: the figures alone there. CPU, MEM and DISK: ten letters.
  expectMarks(StatusItemRenderer(appearance()).render(*titles.item), Color::Label, 3.0, 10, "titles", 16);

  TrayModel item{std::make_shared<platform::StatusItem>(84), VELMORA_RESOURCES_DIR};
  for (std::size_t i = 0; i < item.widgets.size(); ++i) {
    item.widgets[i].title->setStringValue("");
    item.widgets[i].value->setTextColor(level());
    item.setFigure(i, figures[i], fractions[i]);
  }
  // Six digits, and three % of a mark or more each.
  expectMarks(StatusItemRenderer(appearance()).render(*item.item), level(), 4.5, 9, "figures");

  // The gauge: its fills in the figure's colour, its empty parts (above the
  // 7% and 53% bars) outlined in the label colour.
  const auto gauge = StatusItemRenderer(appearance(), HostShape::Square).render(*item.item);
  if (level() == Color::Label) {
    expectMarks(gauge, Color::Label, 3.0, 5, "gauge");
  } else {
    expectMarks(gauge, level(), 3.0, 3, "fills");
    expectMarks(gauge, Color::Label, 3.0, 2, "empty parts");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPanel, TrayLegibility,
                         ::testing::Combine(::testing::ValuesIn(backdrops),
                                            ::testing::Values(Appearance::Dark, Appearance::Light),
                                            ::testing::ValuesIn(levels)),
                         [](const ::testing::TestParamInfo<LegibilityCase>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Appearance::Dark ? "DarkLook" : "LightLook") +
                                  std::get<2>(info.param).name;
                         });

}  // namespace
}  // namespace velmora::testing
